#pragma once

namespace editor {

struct Editor;

// The splash picture in mode 13h: fades in from black, waits for any key, fades out.
void ShowSplash(Editor& editor);

}  // namespace editor
