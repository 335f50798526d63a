#include "editor/playback.h"

#include "editor/editor.h"
#include "editor/pattern/note_preview.h"

namespace editor {

void StartPlayback(Editor& editor, int entry, uint16_t follow) {
  ReleasePreviewNote(editor);
  player::Player& player = editor.player;
  player.song = &editor.soundtrack.header;
  // Every slot is copied; a slot without a block stays empty, so the player never reads through
  // a reference that belongs to no pattern.
  for (int p = 0; p < song::kPatterns; ++p) {
    pc::Segment block = editor.soundtrack.patternTable[p];
    player.patternBlocks[p] = block ? editor.machine.memory.At(block) : nullptr;
  }
  player.Start({.startPosition = uint16_t(entry),
                .follow = follow,
                .portAddress = editor.midiMode.mpuPort,
                .gmMode = editor.midiMode.gmMode});
  editor.playbackStarted = true;
  editor.timer.ClearChannelGrid();
}

void ResumePlayback(Editor& editor) {
  // The player's copy of the pattern table and its position belong to the soundtrack it last
  // started on; after a new or loaded soundtrack there is nothing of this one to continue.
  if (!editor.playbackStarted) return;
  // A block given back since the start (an undone new pattern) may have been taken anew
  // elsewhere: a copy that no longer names the table's block is dropped, so that entry reads as
  // an illegal jump instead of through memory that belongs to no pattern.
  player::Player& player = editor.player;
  for (int p = 0; p < song::kPatterns; ++p) {
    pc::Segment block = editor.soundtrack.patternTable[p];
    const uint8_t* now = block ? editor.machine.memory.At(block) : nullptr;
    if (player.patternBlocks[p] != now) player.patternBlocks[p] = nullptr;
  }
  player.Resume();
}

void IntroduceNewOutput(Editor& editor) {
  editor.player.trace.Reset();
  editor.player.port.SendReverbType(editor.soundtrack.header.reverbType());
  editor.player.port.SendChorusType(editor.soundtrack.header.chorusType());
}

}  // namespace editor
