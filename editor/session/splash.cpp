/*
 * Shows a full-screen picture by loading its pixels under an all-black palette, then its colours,
 * and blacks it out again after a key.
 */
#include "editor/session/splash.h"

#include <cstring>

#include "editor/editor.h"
#include "editor/session/splash_picture.h"

namespace editor {

namespace {

constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

void BlackPalette(pc::PortBus& ports) {
  // One index write is enough: the DAC steps to the next colour after every three data bytes.
  ports.Out(kDacWriteIndex, 0);
  for (int i = 0; i < kSplashPaletteBytes; ++i) ports.Out(kDacData, 0);
}

void WaitRetraces(ui::UiToolkit& ui, int count) {
  for (int i = 0; i < count; ++i) ui.WaitRetrace();
}

}  // namespace

void ShowSplash(Editor& editor) {
  pc::Machine& machine = editor.machine;
  ui::UiToolkit& ui = editor.toolkit;
  machine.video.SetMode(pc::kGraphicsMode);
  // The pixels go in while the palette is black, so the picture appears whole.
  BlackPalette(machine.ports);
  std::memcpy(machine.memory.At(pc::kGraphicsSegment), kSplashPicture.data() + kSplashPaletteBytes,
              kSplashPixelBytes);
  WaitRetraces(ui, 35);
  machine.ports.Out(kDacWriteIndex, 0);
  for (int i = 0; i < kSplashPaletteBytes; ++i) machine.ports.Out(kDacData, kSplashPicture[i]);
  ui.ReadKey();
  // Starts the blackout at a retrace rather than partway down a visible frame.
  ui.WaitRetrace();
  BlackPalette(machine.ports);
  // About a second at mode 13h's 70 Hz; graphics mode and the black palette remain set on return.
  WaitRetraces(ui, 70);
}

}  // namespace editor
