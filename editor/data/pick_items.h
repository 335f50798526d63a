// Pick-list item strings built at compile time from tables of names: every item followed by a
// zero byte, the byte 0xFF after the last. The box takes its width from the first item, so the
// first item carries the blanks that give the list its width.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace editor::data {

struct ItemFormat {
  size_t firstWidth = 0;  // the first item is padded with blanks to this many characters
  bool numbered = false;  // each item starts with its number from 1, in three characters, a blank
};

inline constexpr size_t kNumberWidth = 4;  // "  1 " .. "128 "

template <size_t N>
constexpr size_t ItemBytes(const std::array<std::string_view, N>& names, ItemFormat format) {
  size_t bytes = 1;  // the end mark
  for (size_t i = 0; i < N; ++i) {
    size_t length = names[i].size() + (format.numbered ? kNumberWidth : 0);
    if (i == 0 && length < format.firstWidth) length = format.firstWidth;
    bytes += length + 1;
  }
  return bytes;
}

template <size_t Bytes, size_t N>
constexpr std::array<char, Bytes> JoinItems(const std::array<std::string_view, N>& names,
                                            ItemFormat format) {
  std::array<char, Bytes> items{};
  size_t at = 0;
  for (size_t i = 0; i < N; ++i) {
    const size_t start = at;
    if (format.numbered) {
      const size_t number = i + 1;
      items[at++] = number >= 100 ? char('0' + number / 100) : ' ';
      items[at++] = number >= 10 ? char('0' + number / 10 % 10) : ' ';
      items[at++] = char('0' + number % 10);
      items[at++] = ' ';
    }
    for (char c : names[i]) items[at++] = c;
    if (i == 0) {
      while (at - start < format.firstWidth) items[at++] = ' ';
    }
    items[at++] = '\0';
  }
  items[at] = char(0xFF);
  return items;
}

}  // namespace editor::data
