// The VGA adapter as the program sees it: BIOS video services (INT 10h), the colour text page
// at B800, the mode 13h frame at A000, the DAC palette and the input status register.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/memory.h"
#include "pc/port_bus.h"

namespace pc {

inline constexpr int kTextColumns = 80;
inline constexpr uint8_t kTextMode = 0x03;
inline constexpr uint8_t kGraphicsMode = 0x13;
inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;

// What the BIOS keeps about the display: mode, rows, cursor. The cells themselves live in
// video memory (Memory at B800 for text, A000 for mode 13h).
struct VideoState {
  uint8_t mode = kTextMode;
  int rows = 25;               // 25 with the 8x16 font, 50 after the 8x8 font is loaded
  uint8_t cursorStart = 0x06;  // cursor shape: start and end scan lines; start bit 5 hides it
  uint8_t cursorEnd = 0x07;
  uint8_t cursorRow = 0;
  uint8_t cursorColumn = 0;

  bool CursorVisible() const { return (cursorStart & 0x20) == 0 && cursorStart <= cursorEnd; }
};

// The 256-entry DAC palette, 6 bits per component, and the ports that reach it.
class Vga : public PortDevice {
 public:
  static constexpr uint16_t kDacReadIndexPort = 0x3C7;
  static constexpr uint16_t kDacWriteIndexPort = 0x3C8;
  static constexpr uint16_t kDacDataPort = 0x3C9;
  static constexpr uint16_t kInputStatusPort = 0x3DA;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // Components 0..63 of palette entry index.
  std::array<uint8_t, 3> PaletteEntry(int index) const {
    return {dac_[index * 3], dac_[index * 3 + 1], dac_[index * 3 + 2]};
  }
  const std::array<uint8_t, 768>& Dac() const { return dac_; }
  void ResetDac();

  // Where bit 3 of the input status register comes from. Deterministic machines flip it on every
  // read, so a wait for the retrace's start and end costs two reads and no time.
  void SetRetraceSource(std::function<bool()> inRetrace) { inRetrace_ = std::move(inRetrace); }

 private:
  std::array<uint8_t, 768> dac_{};
  int writeIndex_ = 0;  // in components, 0..767
  int readIndex_ = 0;
  bool toggle_ = false;
  std::function<bool()> inRetrace_;
};

// INT 10h: the services the program uses.
class VideoBios {
 public:
  VideoBios(Memory& memory, Vga& vga) : memory_(memory), vga_(vga) {}

  void SetMode(uint8_t mode);  // AH=00h: clears the screen; text modes get 25 rows
  uint8_t GetMode() const { return state_.mode; }       // AH=0Fh
  void LoadFont8x8();                                   // AX=1112h, block 0: 50 text rows
  void SetCursorShape(uint8_t start, uint8_t end);      // AH=01h
  void SetCursorPosition(uint8_t row, uint8_t column);  // AH=02h, page 0
  void Teletype(uint8_t character);                     // AH=0Eh: CR, LF, BS, BEL and scrolling

  const VideoState& State() const { return state_; }

  // Text page helpers for the layer itself (renderer, dumps); the program writes memory.
  uint8_t* TextPage() { return memory_.At(kTextSegment); }
  const uint8_t* TextPage() const { return memory_.At(kTextSegment); }
  uint8_t* GraphicsFrame() { return memory_.At(kGraphicsSegment); }
  const uint8_t* GraphicsFrame() const { return memory_.At(kGraphicsSegment); }
  const Vga& Adapter() const { return vga_; }

 private:
  void ClearText(int fromRow);
  void ScrollUp();

  Memory& memory_;
  Vga& vga_;
  VideoState state_;
};

}  // namespace pc
