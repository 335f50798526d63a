// How often a front-end looks at the display for a new frame: at its own rate while the screen
// changes. A screen that has not changed for a second is looked at twenty times a second, and
// after five more seconds four times a second (what changes a screen nobody types at, a meter
// still decaying, has changed by then), so that an idle editor hardly wakes.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr int kQuietLooksBeforeIdle = 60;
inline constexpr int64_t kIdleLookPeriodNs = 50'000'000;
inline constexpr int kQuietLooksBeforeStill = kQuietLooksBeforeIdle + 100;
inline constexpr int64_t kStillLookPeriodNs = 250'000'000;

// The time of the next look after one at `nowNs` that was due at `dueNs`, `quietLooks` looks in
// a row having found nothing new, on a display of `framePeriodNs`: on the grid while the front-end
// keeps up with it, from now when it fell behind.
inline int64_t NextLookNs(int64_t dueNs, int64_t nowNs, int quietLooks, int64_t framePeriodNs) {
  const int64_t period = quietLooks > kQuietLooksBeforeStill  ? kStillLookPeriodNs
                         : quietLooks > kQuietLooksBeforeIdle ? kIdleLookPeriodNs
                                                              : framePeriodNs;
  const int64_t next = dueNs + period;
  return next > nowNs ? next : nowNs + period;
}

}  // namespace pc
