// The save dialog: file name, music title and composer in one form, then the soundtrack saved.
#pragma once

namespace editor {

struct Editor;

void SaveDialog(Editor& editor);

}  // namespace editor
