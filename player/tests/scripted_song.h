// Test support: a soundtrack built in a few lines, its header and every pattern block in heap
// memory of their own, so that a sanitizer build catches any read outside them.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "song/song_header.h"

namespace player::testing {

using PatternBytes = std::array<uint8_t, song::pattern::kBlockBytes>;

struct Cell {
  uint8_t effect = 0;
  uint8_t parameter = 0;
  uint8_t note = 0;
};

class ScriptedSong {
 public:
  // The empty song: every track of every pattern on instrument 0, velocity 0x68, pan 0x40,
  // reverb and chorus 0; the structure holds only a Stop entry; no pattern.
  ScriptedSong();

  song::SongHeader& header() { return *header_; }
  // Adds pattern blocks until `count` patterns exist.
  void AddPatterns(int count);
  void SetCell(int pattern, int track, int row, Cell cell);
  void Set(song::TrackSetting kind, int pattern, int track, uint8_t value);
  // Writes entries from 0 on: pattern numbers, kOrderGoTo or kOrderStop (transposes in order).
  void Order(std::initializer_list<uint8_t> entries);
  void Transpose(int entry, uint8_t value) { header_->orderTranspose(entry) = value; }

  std::array<const uint8_t*, song::kPatterns> Blocks() const;
  PatternBytes& Block(int pattern) { return *blocks_[pattern]; }

 private:
  std::unique_ptr<song::SongHeader> header_;
  std::array<std::unique_ptr<PatternBytes>, song::kPatterns> blocks_;
};

}  // namespace player::testing
