// The value-range list of the velocity, reverb, chorus and pan fields, and the drum-set list.
#include <string>

#include "editor/data/pick_items.h"
#include "editor/data/pick_lists.h"
#include "song/instrument_tables.h"

namespace editor::data {

namespace {

constexpr std::array<std::string_view, kValueListItems> kValueNames = {
    "Value 00-0F", "Value 10-1F", "Value 20-2F", "Value 30-3F",
    "Value 40-4F", "Value 50-5F", "Value 60-6F", "Value 70-7F",
};

constexpr ItemFormat kValueFormat{};
constexpr auto kValueItems =
    JoinItems<ItemBytes(kValueNames, kValueFormat)>(kValueNames, kValueFormat);

// The drum-set names belong to the song's drum-set table ("Standard set" already carries the
// blanks that make the box as wide as "Electronic set"); the list is joined from them once.
std::string JoinDrumSets() {
  std::string items;
  for (std::string_view name : song::kDrumSetNames) {
    items += name;
    items += '\0';
  }
  items += char(0xFF);
  return items;
}

}  // namespace

const char* const kValueRangeItems = kValueItems.data();
const char* DrumSetItems() {
  static const std::string items = JoinDrumSets();
  return items.c_str();
}

}  // namespace editor::data
