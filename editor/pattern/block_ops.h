// The block of rows marked in one track, its copy and transpose, and the insertion and
// deletion of rows in one track or in all of them.
#pragma once

namespace editor {

struct Editor;

// Shift+Down and Shift+Up at the note position: start or extend the block by one row.
void ExtendBlockDown(Editor& editor);
void ExtendBlockUp(Editor& editor);
// C: copies the block to the cursor; the block moves onto the copy.
void CopyBlock(Editor& editor);
// < and >: one semitone down or up, over the block when it lies in the cursor's track of the
// shown pattern, else over the whole track.
void TransposeBlock(Editor& editor, int semitones);
// Ins and Del, in the cursor's track or (`allTracks`) in all 32.
void InsertRow(Editor& editor, bool allTracks);
void DeleteRow(Editor& editor, bool allTracks);

}  // namespace editor
