// Turns what the terminal shows into a new grid of cells: the escape sequences and text for the
// cells that differ from the grid painted last, and the cursor. It writes nothing itself: the
// front-end sends each frame's bytes in one write.
#pragma once

#include <string>
#include <vector>

#include "pc/term/terminal_cells.h"
#include "pc/term/terminal_colours.h"

namespace pc {

// The hardware cursor as the terminal shows it.
struct TerminalCursor {
  bool visible = false;
  int row = 0;
  int column = 0;
  bool block = false;  // a tall cursor (Ins mode in many programs) rather than the underline
  friend bool operator==(const TerminalCursor&, const TerminalCursor&) = default;
};

// The cursor the BIOS shape and position describe.
TerminalCursor CursorOf(const VideoState& state);

class CellPainter {
 public:
  explicit CellPainter(TerminalColours colours) : colours_(colours) {}

  // Appends to `out` what turns the terminal's screen into `cells` (`rows` rows of kTextColumns,
  // drawn from the top left) and `cursor`: nothing when both are as painted last. After Forget,
  // or when the number of rows changed, the screen is cleared and drawn whole.
  void Paint(const std::vector<TerminalCell>& cells, int rows, const TerminalCursor& cursor,
             std::string& out);
  // What the terminal shows is no longer known (it was resized, cleared or lent to a child).
  void Forget();

 private:
  void MoveTo(int row, int column, std::string& out);
  void SetPen(const TerminalCell& cell, std::string& out);
  void AppendColour(bool foreground, uint32_t rgb, std::string& out) const;

  TerminalColours colours_;
  std::vector<TerminalCell> shown_;
  int shownRows_ = 0;
  bool valid_ = false;
  // The terminal's pen and cursor position as the bytes sent so far left them.
  bool penKnown_ = false;
  uint32_t penForeground_ = 0, penBackground_ = 0;
  bool positionKnown_ = false;
  int atRow_ = 0, atColumn_ = 0;
  bool cursorKnown_ = false;
  TerminalCursor shownCursor_;
};

}  // namespace pc
