/*
 * Draws a job's progress as one stderr line that each redraw overwrites, and redraws only when the
 * tenth of a percent shown would change.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>

#include "pc/os/console.h"

namespace cli {

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)),
      active_(pc::IsTerminal(stderr)),
      columns_(pc::TerminalColumns(stderr)) {}

ProgressBar::~ProgressBar() {
  // lastPermille_ stays -1 until the first draw, so an unused bar erases nothing.
  if (active_ && lastPermille_ >= 0) {
    std::fprintf(stderr, "\r%*s\r", columns_ - 1, "");
    std::fflush(stderr);
  }
}

void ProgressBar::Show(int64_t done, int64_t total) {
  if (!active_ || total <= 0) return;
  int permille = int(std::clamp<int64_t>(done * 1000 / total, 0, 1000));
  if (permille == lastPermille_) return;
  lastPermille_ = permille;
  // "label [#####.....]  45.1%" in one line shorter than the terminal.
  int width = std::max(10, columns_ - int(label_.size()) - 12);
  // With 80 columns and a 6-character label, width is 62, and 451 permille fills 62 * 451 / 1000 =
  // 27 cells.
  int filled = width * permille / 1000;
  std::string bar = label_ + " [" + std::string(size_t(filled), '#') +
                    std::string(size_t(width - filled), '.') + "]";
  std::fprintf(stderr, "\r%s %5.1f%%", bar.c_str(), permille / 10.0);
  std::fflush(stderr);
}

}  // namespace cli
