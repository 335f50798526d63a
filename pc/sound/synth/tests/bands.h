// The low, middle and high bands of a rendered signal, for the tests of the output stage and of
// the mixer on the synthesizer.
#pragma once

#include <cmath>
#include <vector>

#include "signal.h"

namespace pc::test {

struct Bands {
  double low, mid, high;
};

inline Bands Measure(const std::vector<float>& mono, int rateHz) {
  return {BandEnergy(mono, rateHz, 20, 60), BandEnergy(mono, rateHz, 900, 1100),
          BandEnergy(mono, rateHz, 12000, 20000)};
}

inline double EnergyDb(double after, double before) {
  return 10 * std::log10(after / before);
}

}  // namespace pc::test
