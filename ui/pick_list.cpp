// PickList: the modal selection box with a highlight bar that scrolls through a list of items.
#include <array>

#include "ui/toolkit.h"

namespace ui {
namespace {

constexpr int kMaxItems = 255;
constexpr uint8_t kListEnd = 0xFF;

// Display length of an item: its bytes before the 0, without the escape pairs.
int DisplayLength(const uint8_t* item) {
  int length = 0;
  for (; *item != 0; ++item) {
    if (*item == '~') {
      ++item;  // the escape's attribute byte, which may be 0
    } else {
      ++length;
    }
  }
  return length;
}

const uint8_t* NextItem(const uint8_t* item) {
  for (; *item != 0; ++item) {
    if (*item == '~') ++item;
  }
  return item + 1;
}

uint8_t LowerCase(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? uint8_t(c + ('a' - 'A')) : c;
}

bool IsLetter(uint8_t c) {
  c = LowerCase(c);
  return c >= 'a' && c <= 'z';
}

// The first letter of an item's name: past colour escapes, blanks and a leading number (the
// General MIDI list's "  1 Acoustic Grand Piano"); 0 when the item holds no letter there.
uint8_t NameLetter(const uint8_t* item) {
  for (; *item != 0; ++item) {
    if (*item == '~') {
      ++item;  // the escape's attribute byte, which may be 0
    } else if (*item != ' ' && !(*item >= '0' && *item <= '9')) {
      return IsLetter(*item) ? LowerCase(*item) : 0;
    }
  }
  return 0;
}

struct ListPosition {
  int count;
  int rows;
  int barRow;
  int firstItem;

  void Down() {
    if (barRow < rows - 1) {
      ++barRow;
    } else if (firstItem + rows < count) {
      ++firstItem;
    }
  }
  void Up() {
    if (barRow > 0) {
      --barRow;
    } else if (firstItem > 0) {
      --firstItem;
    }
  }
  // The bar on item `index`, the list scrolled no further than it takes to show it.
  void Show(int index) {
    if (index < firstItem) {
      firstItem = index;
    } else if (index > firstItem + rows - 1) {
      firstItem = index - (rows - 1);
    }
    barRow = index - firstItem;
  }
};

// The item after `current` whose name starts with `letter`, wrapping round; -1 when none does.
int NextWithLetter(const uint8_t* list, int count, int current, uint8_t letter) {
  std::array<const uint8_t*, kMaxItems> items{};
  const uint8_t* item = list;
  for (int i = 0; i < count; ++i, item = NextItem(item)) items[size_t(i)] = item;
  for (int step = 1; step <= count; ++step) {
    int index = (current + step) % count;
    if (NameLetter(items[size_t(index)]) == letter) return index;
  }
  return -1;
}

}  // namespace

uint8_t UiToolkit::PickList(const PickListParams& params) {
  const auto [x, y, listAttribute, itemAttribute, barAttribute, maxRows, items, initialBarRow,
              initialFirstItem, findByLetter] = params;
  if (!items) return kPickCancelled;
  const auto* list = reinterpret_cast<const uint8_t*>(items);
  int count = 0;
  for (const uint8_t* item = list; *item != kListEnd && count < kMaxItems; item = NextItem(item)) {
    ++count;
  }
  if (count == 0 || maxRows < 1) return kPickCancelled;  // nothing to choose from
  const int width = DisplayLength(list);
  const int rows = count < maxRows ? count : maxRows;

  OpenWindow(x, y, width, rows);
  DrawFrame(x, y, width, rows, 0, listAttribute);

  // A position the list cannot show is brought into range rather than drawn past the box.
  ListPosition at{count, rows, initialBarRow, initialFirstItem};
  if (at.firstItem < 0) at.firstItem = 0;
  if (at.firstItem > count - rows) at.firstItem = count - rows;
  if (at.barRow < 0) at.barRow = 0;
  if (at.barRow > rows - 1) at.barRow = rows - 1;

  const uint16_t interior = CellOffset(x + 1, y + 1);
  for (;;) {
    const uint8_t* item = list;
    for (int i = 0; i < at.firstItem; ++i) item = NextItem(item);
    for (int row = 0; row < rows; ++row, item = NextItem(item)) {
      uint16_t cell = uint16_t(interior + row * kRowBytes);
      int written = 0;
      uint8_t attribute = itemAttribute;
      for (const uint8_t* p = item; *p != 0; ++p) {
        if (*p == '~') {
          attribute = *++p;
          continue;
        }
        PutCell(cell, *p, attribute);
        cell = uint16_t(cell + 2);
        ++written;
      }
      for (; written < width; ++written, cell = uint16_t(cell + 2)) {
        PutCell(cell, ' ', listAttribute);
      }
    }
    const uint16_t bar = uint16_t(interior + at.barRow * kRowBytes);
    for (int i = 0; i < width; ++i) PutAttribute(uint16_t(bar + i * 2), barAttribute);

    // Keys the list does not know are ignored without a redraw.
    for (;;) {
      pc::BiosKey key = ReadKey();
      if (key.character == kCharEnter || key.character == kCharEsc) {
        uint8_t result =
            key.character == kCharEnter ? uint8_t(at.firstItem + at.barRow) : kPickCancelled;
        CloseWindow();
        return result;
      }
      if (IsExtendedKey(key, kScanDown)) {
        at.Down();
      } else if (IsExtendedKey(key, kScanUp)) {
        at.Up();
      } else if (IsExtendedKey(key, kScanHome)) {
        at.barRow = 0;
        at.firstItem = 0;
      } else if (IsExtendedKey(key, kScanEnd)) {
        at.barRow = rows - 1;
        at.firstItem = count - rows;
      } else if (IsExtendedKey(key, kScanPgUp)) {
        at.barRow = 0;
        for (int i = 0; i < rows; ++i) at.Up();
      } else if (IsExtendedKey(key, kScanPgDn)) {
        at.barRow = rows - 1;
        for (int i = 0; i < rows; ++i) at.Down();
      } else if (findByLetter && IsLetter(key.character)) {
        int found = NextWithLetter(list, count, at.firstItem + at.barRow, LowerCase(key.character));
        if (found < 0) continue;
        at.Show(found);
      } else {
        continue;
      }
      break;
    }
  }
}

}  // namespace ui
