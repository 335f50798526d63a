/*
 * Passes a snapshot of the display through the renderer to the PNG writer, whose result and error
 * text are returned.
 */
#include "pc/drive/screenshot.h"

#include "pc/machine.h"
#include "pc/render/renderer.h"

namespace pc {

bool WriteScreenshot(Machine& machine, const std::string& path, std::string& error) {
  DisplaySnapshot snapshot;
  machine.WithLock([&] { snapshot = TakeSnapshot(machine.video); });
  Frame frame;
  Render(snapshot, /*blinkOn=*/true, frame);
  return WritePng(frame, path, error);
}

}  // namespace pc
