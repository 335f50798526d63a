// A measurement of a MIDI loopback through JACK: a row grid of notes and clocks sent from one
// client of ours into a port and received from another port by a second client, each event's
// arrival compared with the frame it was sent at. Through JACK alone (two ports connected to
// each other by a client that passes MIDI through) latency and error are 0 frames; through a
// cable between an interface's out and in they are the interface's.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

struct LoopbackGrid {
  int rows = 24;          // rows of one note each, at speed 6 on the timer's grid
  int clocksPerRow = 6;   // MIDI clocks a row, one a timer interrupt at speed 6
  double rowSeconds = 0;  // 0: six timer interrupts (32768 / 1193182 s each)
};

struct LoopbackReport {
  std::string problem;  // why nothing was measured, or ""
  uint32_t sampleRate = 0;
  int sent = 0;
  int received = 0;
  // In frames: the median of arrival minus sending, then each event's distance from that.
  int64_t latencyFrames = 0;
  int64_t errorP50 = 0;
  int64_t errorP99 = 0;
  int64_t errorMax = 0;
  // Cycles the server could not complete in time while the grid ran: frames then jump, and
  // the figures may be off by them.
  int xruns = 0;
};

// Connects our output to `outPort` and `inPort` to our input (names or parts of names, as
// NOTEWRIGHT_MIDI_OUT takes them), sends the grid and waits for it to come back (one second
// at most after the last event). Never starts a JACK server.
LoopbackReport MeasureMidiLoopback(const std::string& outPort, const std::string& inPort,
                                   const LoopbackGrid& grid = {});

}  // namespace pc
