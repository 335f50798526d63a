// The manual as the viewer reads it: a block that starts with the 16-bit offsets of its pages
// (from the block's start, little-endian), ended by an offset of 0, followed by the pages, each
// a text in the colour-escape form ended by a 0 byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "editor/data/manual_pages.h"

namespace editor {

// Sets the pages in the viewer's layout: an invisible blank, the centred page number "- n -",
// the lines double-spaced in their colours.
std::vector<uint8_t> BuildManualBlock(std::span<const data::ManualPage> pages);

// The program's own manual, built once.
const std::vector<uint8_t>& ManualBlock();

// The offset of page `index` in the table (0 past the last page).
uint16_t ManualPageOffset(const std::vector<uint8_t>& block, int index);

}  // namespace editor
