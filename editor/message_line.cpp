#include "editor/message_line.h"

#include "pc/video.h"
#include "player/live_displays.h"

namespace editor {

namespace {

constexpr int kRow = player::kIllegalJumpRow, kColumn = player::kIllegalJumpColumn;
// The channel panel's own colour, so that the words do not read as an error.
constexpr uint8_t kAttribute = 0x70;

}  // namespace

MessageLine::Cells MessageLine::Read() const {
  Cells cells;
  const uint8_t* page = memory_.At(pc::kTextSegment);
  for (int i = 0; i < kWidth; ++i) {
    int offset = kRow * pc::kTextColumns * 2 + (kColumn + i) * 2;
    cells[size_t(i)] = {page[offset], page[offset + 1]};
  }
  return cells;
}

void MessageLine::Write(const Cells& cells) {
  uint8_t* page = memory_.At(pc::kTextSegment);
  for (int i = 0; i < kWidth; ++i) {
    int offset = kRow * pc::kTextColumns * 2 + (kColumn + i) * 2;
    page[offset] = cells[size_t(i)].character;
    page[offset + 1] = cells[size_t(i)].attribute;
  }
}

void MessageLine::Show(std::initializer_list<const char*> parts) {
  Cells cells;
  cells.fill({' ', kAttribute});
  size_t at = 0;
  for (const char* part : parts) {
    for (; *part && at < cells.size(); ++part) cells[at++].character = uint8_t(*part);
  }
  // Words over words of our own keep what lay under the first.
  if (!Showing() || Read() != shown_) covered_ = Read();
  shown_ = cells;
  Write(cells);
  interruptsLeft_ = kShownInterrupts;
}

void MessageLine::Interrupt() {
  if (Showing() && --interruptsLeft_ == 0) PutBack();
}

void MessageLine::Take() {
  if (!Showing()) return;
  interruptsLeft_ = 0;
  PutBack();
}

void MessageLine::PutBack() {
  if (Read() == shown_) Write(covered_);
}

}  // namespace editor
