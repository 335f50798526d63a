// Cell access inside one pattern block. Every editor, the player and the file code reach the
// three planes of a track column through these names, so the byte layout lives in one place.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "song/song_header.h"

namespace song {

// The three bytes of one cell, as the planes hold them.
struct Cell {
  uint8_t effect = 0;     // speed digit in bits 7..4, command digit in bits 3..0
  uint8_t parameter = 0;  // the command's argument
  uint8_t note = 0;       // 0 empty, 1..96 a note, 97 cut

  uint8_t Speed() const { return uint8_t(effect >> 4); }
  uint8_t Command() const { return uint8_t(effect & 0x0F); }
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A view over a 6144-byte block; `Byte` is `uint8_t` for editing or `const uint8_t` for reading.
template <class Byte>
class BasicPatternView {
 public:
  static_assert(std::is_same_v<std::remove_const_t<Byte>, uint8_t>);

  explicit BasicPatternView(Byte* block) : block_(block) {}

  uint8_t Effect(int track, int row) const { return At(track, pattern::Plane::Effect, row); }
  uint8_t Parameter(int track, int row) const { return At(track, pattern::Plane::Parameter, row); }
  uint8_t Note(int track, int row) const { return At(track, pattern::Plane::Note, row); }
  uint8_t Speed(int track, int row) const { return uint8_t(Effect(track, row) >> 4); }
  uint8_t Command(int track, int row) const { return uint8_t(Effect(track, row) & 0x0F); }
  Cell CellAt(int track, int row) const {
    return Cell{Effect(track, row), Parameter(track, row), Note(track, row)};
  }

  // Writers: each is one byte store, so a timer tick reading the cell sees the old byte or the
  // new one, never a mixture.
  void SetEffect(int track, int row, uint8_t value) const requires(!std::is_const_v<Byte>) {
    Ref(track, pattern::Plane::Effect, row) = value;
  }
  void SetParameter(int track, int row, uint8_t value) const requires(!std::is_const_v<Byte>) {
    Ref(track, pattern::Plane::Parameter, row) = value;
  }
  void SetNote(int track, int row, uint8_t value) const requires(!std::is_const_v<Byte>) {
    Ref(track, pattern::Plane::Note, row) = value;
  }
  // The speed digit alone; the command digit stays.
  void SetSpeed(int track, int row, uint8_t digit) const requires(!std::is_const_v<Byte>) {
    SetEffect(track, row, uint8_t((digit << 4) | (Effect(track, row) & 0x0F)));
  }
  // The command digit alone; the speed digit stays.
  void SetCommand(int track, int row, uint8_t digit) const requires(!std::is_const_v<Byte>) {
    SetEffect(track, row, uint8_t((Effect(track, row) & 0xF0) | (digit & 0x0F)));
  }
  void SetCell(int track, int row, const Cell& cell) const requires(!std::is_const_v<Byte>) {
    SetEffect(track, row, cell.effect);
    SetParameter(track, row, cell.parameter);
    SetNote(track, row, cell.note);
  }
  // Empties every cell of one track column.
  void ClearTrack(int track) const requires(!std::is_const_v<Byte>) {
    std::memset(block_ + pattern::kColumnBytes * track, 0, pattern::kColumnBytes);
  }
  void Clear() const requires(!std::is_const_v<Byte>) {
    std::memset(block_, 0, pattern::kBlockBytes);
  }

  std::span<Byte, pattern::kBlockBytes> Bytes() const {
    return std::span<Byte, pattern::kBlockBytes>(block_, pattern::kBlockBytes);
  }

 private:
  uint8_t At(int track, pattern::Plane plane, int row) const {
    return block_[pattern::CellOffset(track, plane, row)];
  }
  Byte& Ref(int track, pattern::Plane plane, int row) const {
    return block_[pattern::CellOffset(track, plane, row)];
  }

  Byte* block_;
};

using PatternView = BasicPatternView<uint8_t>;
using ConstPatternView = BasicPatternView<const uint8_t>;

}  // namespace song
