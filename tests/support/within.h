// Test support: waiting, time-boxed, for something another thread or process brings about.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Looks at `done` every `everyMs` milliseconds until it holds (true) or `seconds` have passed
// (false).
template <typename Done>
bool Within(double seconds, Done&& done, int everyMs = 10) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
  }
  return true;
}

}  // namespace testsupport
