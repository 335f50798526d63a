#include "song/instrument_tables.h"

namespace song {
namespace {

// The GS variation tones: every program comes first with bank 0, then its variations here, in
// bank order. The table is generated from this list so that the indexes cannot drift.
struct Variations {
  uint8_t program;
  std::array<uint8_t, 9> banks;
  int count;
};

constexpr Variations kVariations[] = {
    {4, {8}, 1},
    {5, {8}, 1},
    {6, {8}, 1},
    {14, {8}, 1},
    {16, {8}, 1},
    {17, {8}, 1},
    {19, {8}, 1},
    {21, {8}, 1},
    {24, {8}, 1},
    {25, {8, 16}, 2},
    {26, {8}, 1},
    {27, {8}, 1},
    {28, {8}, 1},
    {30, {8}, 1},
    {31, {8}, 1},
    {38, {8}, 1},
    {39, {8}, 1},
    {48, {8}, 1},
    {50, {8}, 1},
    {61, {8}, 1},
    {62, {8}, 1},
    {63, {8}, 1},
    {80, {8}, 1},
    {107, {8}, 1},
    {115, {8}, 1},
    {116, {8}, 1},
    {117, {8}, 1},
    {118, {8}, 1},
    {120, {1, 2}, 2},
    {121, {1}, 1},
    {122, {1, 2, 3, 4, 5}, 5},
    {123, {1, 2}, 2},
    {124, {1, 2, 3, 4, 5}, 5},
    {125, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
    {126, {1, 2, 3, 4, 5}, 5},
    {127, {1, 2, 3}, 3},
};

constexpr int CountEntries() {
  int count = 128;
  for (const Variations& v : kVariations) count += v.count;
  return count;
}
static_assert(CountEntries() == kGsInstrumentCount);

constexpr std::array<GsInstrument, kGsInstrumentCount> BuildGsTable() {
  std::array<GsInstrument, kGsInstrumentCount> table{};
  int next = 0;
  for (int program = 0; program < 128; ++program) {
    table[next++] = GsInstrument{uint8_t(program), 0};
    for (const Variations& v : kVariations) {
      if (v.program != program) continue;
      for (int i = 0; i < v.count; ++i) table[next++] = GsInstrument{uint8_t(program), v.banks[i]};
    }
  }
  return table;
}

}  // namespace

const std::array<GsInstrument, kGsInstrumentCount> kGsInstrumentTable = BuildGsTable();

const std::array<uint8_t, kDrumSetCount> kDrumSetPrograms = {0, 8, 16, 24, 25, 40, 48, 127, 56};

// "Standard set" carries two blanks, as the drum-set list shows it.
const std::array<std::string_view, kDrumSetCount> kDrumSetNames = {
    "Standard set  ", "Room set",      "Power set", "Electronic set", "Tr-808 set",
    "Brush set",      "Orchestra set", "CM-64 set", "SFX-set",
};

}  // namespace song
