// The settings of the track under the settings cursor in the shown pattern, read and changed
// through the soundtrack's edit operations.
#pragma once

#include <cstdint>

#include "editor/track_settings/settings_fields.h"

namespace editor {

struct Editor;

uint8_t CurrentSetting(const Editor& editor, SettingsField field);
// One user action: the byte of `field` of the cursor's track becomes `value`.
void WriteCurrentSetting(Editor& editor, SettingsField field, uint8_t value);
// The last index of the instrument list of the chosen instrument set.
int LastInstrument(const Editor& editor);

}  // namespace editor
