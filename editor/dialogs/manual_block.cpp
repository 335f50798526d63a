/*
 * Turns the manual's pages into one byte block. PageText lays out a page through the Append
 * helpers, and BuildManualBlock joins the results behind a table of offsets. ManualPageOffset
 * reads that table back, so the two must agree on its layout.
 */
#include "editor/dialogs/manual_block.h"

#include <string>

namespace editor {
namespace {

constexpr char kEscape = '~';
constexpr char kReturn = '\r';

void AppendAttribute(std::string& text, uint8_t attribute) {
  text += kEscape;
  text += char(attribute);
}

void AppendCentred(std::string& text, int width) {
  text.append(size_t((data::kManualColumns - width) / 2), ' ');
}

void AppendLine(std::string& text, const data::ManualLine& line) {
  uint8_t own = data::LineAttribute(line.kind);
  AppendAttribute(text, own);
  if (data::LineCentred(line.kind)) {
    AppendCentred(text, data::VisibleWidth(line.text));
  } else {
    text.append(size_t(data::kManualMargin), ' ');
  }
  for (const char* p = line.text; *p != 0; ++p) {
    if (*p != '^') {
      text += *p;
      continue;
    }
    // The character after '^' picks the colour: '.' returns to the line's own, another goes
    // through MarkAttribute.
    ++p;
    int attribute = *p == '.' ? own : data::MarkAttribute(*p);
    AppendAttribute(text, uint8_t(attribute));
  }
}

std::string PageText(const data::ManualPage& page, int number) {
  // One blank in attribute 0 opens the page, so that its first line stays empty.
  std::string text = " ";
  text += kReturn;
  std::string label = "- " + std::to_string(number) + " -";
  AppendAttribute(text, data::kManualBody);
  AppendCentred(text, int(label.size()));
  text += label;
  int after = 2;
  for (const data::ManualLine& line : page.lines) {
    // One return ends the row, the others leave blank rows: three returns leave two below the page
    // number or a title, two leave one below other lines.
    text.append(size_t(after + 1), kReturn);
    AppendLine(text, line);
    after = line.kind == data::ManualLineKind::Title ? 2 : 1;
  }
  return text;
}

}  // namespace

std::vector<uint8_t> BuildManualBlock(std::span<const data::ManualPage> pages) {
  // The extra entry stays 0 as the end mark: with 3 pages the table takes 8 bytes and the first
  // page starts at offset 8.
  size_t tableBytes = (pages.size() + 1) * 2;
  std::vector<uint8_t> block(tableBytes, 0);
  for (size_t i = 0; i < pages.size(); ++i) {
    size_t offset = block.size();
    // An entry has 16 bits, so every page must start below 65536.
    block[i * 2] = uint8_t(offset);
    block[i * 2 + 1] = uint8_t(offset >> 8);
    std::string text = PageText(pages[i], int(i + 1));
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  return block;
}

const std::vector<uint8_t>& ManualBlock() {
  static const std::vector<uint8_t> block = BuildManualBlock(data::ManualPages());
  return block;
}

uint16_t ManualPageOffset(const std::vector<uint8_t>& block, int index) {
  size_t at = size_t(index) * 2;
  // One past the last page finds the table's closing 0, on which the viewer stops paging.
  if (index < 0 || at + 1 >= block.size()) return 0;
  return uint16_t(block[at] | block[at + 1] << 8);
}

}  // namespace editor
