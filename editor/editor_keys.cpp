/*
 * Masks the BIOS's extended shift state so that either Shift key counts as held.
 */
#include "editor/editor_keys.h"

#include "editor/editor.h"

namespace editor {
namespace {

constexpr uint8_t kShiftKeys = pc::kRightShift | pc::kLeftShift;

}  // namespace

bool ShiftHeld(const Editor& editor) {
  return (editor.machine.keyboard.ExtendedShiftState() & kShiftKeys) != 0;
}

}  // namespace editor
