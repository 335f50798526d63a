// The load dialog: the soundtracks of the current directory in a list, the chosen one loaded in
// place of the soundtrack in memory, and the warning after one made for the other instrument set.
#pragma once

#include "song/soundtrack_file.h"

namespace editor {

struct Editor;

void LoadDialog(Editor& editor);
// What follows a load: a refused file's box with the loader's message, or the warning after a
// file saved for the other instrument set. A load the DOS guard failed has shown its box already.
void ShowLoadOutcome(Editor& editor, const song::LoadResult& result);

}  // namespace editor
