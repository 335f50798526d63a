// The mixer panel: the Sound Blaster mixer's levels and tone as seven sliders.
#pragma once

namespace editor {

struct Editor;

// Opens the panel, runs its keys until Esc and closes it, restoring the screen beneath.
void MixerPanel(Editor& editor);

}  // namespace editor
