// Measurements on rendered interleaved stereo, for the synthesizer's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "pc/midi.h"

namespace pc::test {

pc::MidiMessage Message(int64_t timeNs, std::initializer_list<uint8_t> bytes);

// One side (0 left, 1 right) of interleaved stereo, or their mean (side -1).
std::vector<float> Side(const std::vector<float>& stereo, int side = -1);

double Rms(const std::vector<float>& mono, std::size_t first = 0, std::size_t count = SIZE_MAX);
double Db(double ratio);

// Energy of the band [lowHz, highHz) of the first power of two samples of `mono`.
double BandEnergy(const std::vector<float>& mono, int sampleRateHz, double lowHz, double highHz);

// The fundamental of a steady tone, by autocorrelation, between minHz and maxHz.
double Fundamental(const std::vector<float>& mono, int sampleRateHz, double minHz, double maxHz);

// The first frame at or after `from` whose magnitude reaches `threshold`, or -1.
int64_t FirstAbove(const std::vector<float>& mono, int64_t from, int64_t to, float threshold);

}  // namespace pc::test
