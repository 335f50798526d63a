/*
 * Builds MIDI messages for the tests and turns rendered samples into numbers they can compare:
 * loudness, band energy, pitch and onset. Side comes first in most measurements, since the others
 * count frames and expect one channel. The functions share no state.
 */
#include "signal.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace pc::test {

// The bytes are copied without a length check, so they must fit the message's own array.
pc::MidiMessage Message(int64_t timeNs, std::initializer_list<uint8_t> bytes) {
  pc::MidiMessage m;
  m.timeNs = timeNs;
  m.length = uint8_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), m.bytes.begin());
  return m;
}

std::vector<float> Side(const std::vector<float>& stereo, int side) {
  std::vector<float> mono(stereo.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i)
    mono[i] = side < 0 ? (stereo[2 * i] + stereo[2 * i + 1]) / 2 : stereo[2 * i + size_t(side)];
  return mono;
}

double Rms(const std::vector<float>& mono, size_t first, size_t count) {
  // The default count is handled apart because first + SIZE_MAX would wrap to first - 1 and leave
  // the range empty.
  size_t last = std::min(mono.size(), count == SIZE_MAX ? mono.size() : first + count);
  double sum = 0;
  for (size_t i = first; i < last; ++i) sum += double(mono[i]) * mono[i];
  // An empty range, or one that starts past the end, counts as silence.
  return last > first ? std::sqrt(sum / double(last - first)) : 0;
}

// Takes an amplitude ratio, not a power ratio: 10 gives 20 dB, and 0 gives minus infinity.
double Db(double ratio) {
  return 20 * std::log10(ratio);
}

double BandEnergy(const std::vector<float>& mono, int sampleRateHz, double lowHz, double highHz) {
  // The transform needs a power of two, so 1000 samples are cut to 512. The input must not be
  // empty.
  size_t n = 1;
  while (n * 2 <= mono.size()) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    // A Hann window fades both ends to zero, which keeps a tone that doesn't fit the block from
    // smearing into distant bands.
    double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
    a[i] = mono[i] * window;
  }
  // Iterative radix-2 FFT.
  for (size_t i = 1, j = 0; i < n; ++i) {
    // Adds one to j with the carry running from the top bit down, so j is i with its bits
    // reversed: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j moves each pair
    // once.
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  double energy = 0;
  // Leaves out the constant offset at bin 0 and the upper half, which mirrors the lower for real
  // input. The sum isn't scaled by n, so compare only inputs of like length.
  for (size_t k = 1; k < n / 2; ++k) {
    double hz = double(k) * sampleRateHz / double(n);
    if (hz >= lowHz && hz < highHz) energy += std::norm(a[k]);
  }
  return energy;
}

double Fundamental(const std::vector<float>& mono, int sampleRateHz, double minHz, double maxHz) {
  int minLag = int(sampleRateHz / maxHz), maxLag = int(sampleRateHz / minHz);
  // Every lag sums the same number of products, so long lags aren't put at a disadvantage. The
  // input must be longer than the largest lag.
  size_t span = mono.size() - size_t(maxLag);
  double best = -1;
  int bestLag = minLag;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    double sum = 0;
    for (size_t i = 0; i < span; ++i) sum += double(mono[i]) * mono[i + size_t(lag)];
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  // Lags are whole samples, which limits the precision: at 48 kHz, lags 91 and 92 are 527.5 and
  // 521.7 Hz.
  return double(sampleRateHz) / bestLag;
}

int64_t FirstAbove(const std::vector<float>& mono, int64_t from, int64_t to, float threshold) {
  for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, int64_t(mono.size())); ++i)
    if (std::fabs(mono[size_t(i)]) >= threshold) return i;
  return -1;
}

}  // namespace pc::test
