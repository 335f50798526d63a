// The stack of saved screen rectangles under the modal boxes.
#include "pc/dos_api/dos_calls.h"
#include "ui/toolkit.h"

namespace ui {
void UiToolkit::OpenWindow(int x, int y, int w, int h) {
  OpenWindowVia(guard_, kMaxWindows, x, y, w, h);
}

void UiToolkit::CloseWindow() {
  CloseWindowVia(guard_);
}

WindowOpening UiToolkit::OpenWindowVia(pc::DosCaller& via, int maxDepth, int x, int y, int w,
                                       int h) {
  if (windows_.depth >= maxDepth) return {};
  // The entry goes on the stack before the request, so that the matching CloseWindow pops this
  // box even when no save area could be had.
  WindowEntry& entry = windows_.entries[windows_.depth++];
  entry.width = uint8_t(w + 3);  // frame plus the shadow's column and row
  entry.height = uint8_t(h + 3);
  entry.offset = CellOffset(x, y);
  entry.saved = false;

  auto paragraphs = uint16_t(entry.width * entry.height / 8 + 1);
  pc::DosResult result = pc::dos::Allocate(via, paragraphs);
  if (result.carry) return {true, false, result.ErrorCode()};
  entry.saveArea = result.ax;
  entry.saved = true;

  pc::Memory& memory = memory_;
  uint8_t* save = memory.At(entry.saveArea);
  for (int r = 0; r < entry.height; ++r) {
    uint16_t from = uint16_t(entry.offset + r * kRowBytes);
    for (int i = 0; i < entry.width * 2; ++i) {
      *save++ = memory.Read8(pc::Linear(pc::kTextSegment, uint16_t(from + i)));
    }
  }
  return {true, true, 0};
}

pc::DosResult UiToolkit::CloseWindowVia(pc::DosCaller& via) {
  if (windows_.depth == 0) return {};
  // Popped before the release, so that an error box about the release stacks above the boxes
  // that are still open.
  WindowEntry entry = windows_.entries[--windows_.depth];
  if (!entry.saved) return {};

  pc::Memory& memory = memory_;
  const uint8_t* save = memory.At(entry.saveArea);
  for (int r = 0; r < entry.height; ++r) {
    uint16_t to = uint16_t(entry.offset + r * kRowBytes);
    for (int i = 0; i < entry.width * 2; ++i) {
      memory.Write8(pc::Linear(pc::kTextSegment, uint16_t(to + i)), *save++);
    }
  }
  return pc::dos::Release(via, entry.saveArea);
}

}  // namespace ui
