// The GS reverb and chorus type lists of the main menu: the chosen type is stored and sent to
// the synthesizer at once, whole, even while the music plays.
#pragma once

namespace editor {

struct Editor;

void SelectReverbType(Editor& editor);
void SelectChorusType(Editor& editor);

}  // namespace editor
