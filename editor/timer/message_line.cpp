#include "editor/timer/message_line.h"

#include "editor/timer/live_displays.h"
#include "pc/video.h"

namespace editor {

namespace {

constexpr int kRow = kIllegalJumpRow, kColumn = kIllegalJumpColumn;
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
  if (!pending_ || Read() != shown_) covered_ = Read();
  shown_ = cells;
  Write(cells);
  pending_ = true;
  lasting_ = false;
  interruptsLeft_ = kShownInterrupts;
}

void MessageLine::ShowLasting(std::initializer_list<const char*> parts) {
  Show(parts);
  lasting_ = true;
}

void MessageLine::Interrupt() {
  if (!pending_ || lasting_) return;
  if (interruptsLeft_ > 0 && --interruptsLeft_ > 0) return;
  PutBack();
}

void MessageLine::Take() {
  if (!pending_ || lasting_) return;
  interruptsLeft_ = 0;
  PutBack();
}

void MessageLine::PutBack() {
  // Under a box the words are out of sight but come back when it closes: they go then.
  if (Read() == shown_) {
    Write(covered_);
    pending_ = false;
  }
}

}  // namespace editor
