// A progress bar on a terminal's stderr, redrawn in place with \r; silent when stderr is not a
// terminal, so that logs and pipes get no control characters.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();  // clears the line
  void Show(int64_t done, int64_t total);

 private:
  std::string label_;
  bool active_;
  int columns_;
  int lastPermille_ = -1;
};

}  // namespace cli
