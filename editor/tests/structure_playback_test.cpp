// F1 in the structure editor plays the soundtrack in memory exactly as the player does on its
// own: the same bytes at the same interrupts.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "editor/playback.h"
#include "editor/structure/structure_loop.h"
#include "editor/tests/editor_rig.h"

namespace editor::testing {
namespace {

// Runs the next step each time the program waits for a key.
class Steps : public pc::Frontend {
 public:
  void WaitForKey(pc::Machine& machine) override {
    if (steps.empty()) throw Finished{};
    auto step = std::move(steps.front());
    steps.pop_front();
    step(machine);
  }
  void WaitFrame(pc::Machine&) override {}
  struct Finished {};
  std::deque<std::function<void(pc::Machine&)>> steps;
};

// Bytes per interrupt: entry k holds what interrupt k + 1 sent; the first entry what came before
// the first interrupt.
using TickLog = std::vector<std::vector<uint8_t>>;

// Two patterns with notes, commands and settings, arranged with a transpose and a go-to.
void WriteSong(Editor& editor) {
  SongEdit& edits = editor.edits;
  for (int p = 0; p < 2; ++p) edits.AllocatePattern(editor.toolkit.Guard());
  edits.BeginAction(EditAction::Note);
  for (int row = 0; row < 64; row += 4) {
    edits.SetNote(0, 0, row, uint8_t(37 + row % 12));
    edits.SetNote(0, 3, row + 2, uint8_t(50 + row / 4));
    edits.SetNote(1, 9, row, 37);
  }
  edits.SetNote(1, 1, 8, 97);                 // a cut
  edits.SetCell(1, 2, 16, {0x31, 0x40, 60});  // speed 3 and command 1
  edits.SetTrackSetting(song::TrackSetting::Instrument, 0, 3, 40);
  edits.SetTrackSetting(song::TrackSetting::Pan, 1, 9, 20);
  edits.SetOrderEntry(0, 0);
  edits.SetOrderEntry(1, 1);
  edits.SetOrderTranspose(1, 0x83);
  edits.SetOrderEntry(2, song::kOrderGoTo);
  edits.SetOrderTranspose(2, 1);
  edits.EndAction();
}

TEST(StructurePlayback, F1SendsThePlayersOwnStream) {
  constexpr int kTicks = 1500;
  EditorRig rig;
  rig.StartUp();
  WriteSong(rig.editor);

  Steps steps;
  TickLog played;
  steps.steps.push_back([&](pc::Machine& machine) {
    rig.midi.bytes.clear();
    machine.keyboard.Push({0, 0x3B});  // F1 on entry 0
  });
  steps.steps.push_back([&](pc::Machine& machine) {
    played.push_back(rig.midi.bytes);
    for (int i = 0; i < kTicks; ++i) {
      rig.midi.bytes.clear();
      machine.FireTimerInterrupt();
      played.push_back(rig.midi.bytes);
    }
  });
  rig.machine.SetFrontend(&steps);
  try {
    MainLoop(rig.editor);
  } catch (const Steps::Finished&) {
  }
  rig.machine.SetFrontend(nullptr);

  // The same soundtrack through a player of its own on another machine.
  pc::Machine other(QuietMachine());
  RecordedBytes bytes;
  pc::Mpu401 mpu(0x330, bytes);
  other.ports.Map(0x330, 2, mpu);
  player::Player player(other.ports);
  ASSERT_NE(player.port.Init(0x330), player::MpuPort::kInitFailed);
  player.song = &rig.editor.soundtrack.header;
  for (int p = 0; p < 2; ++p)
    player.patternBlocks[p] = rig.machine.memory.At(rig.editor.soundtrack.patternTable[p]);
  bytes.bytes.clear();
  player.Start({.startPosition = 0, .follow = 1, .portAddress = 0x330, .gmMode = 0});
  TickLog expected{bytes.bytes};
  for (int i = 0; i < kTicks; ++i) {
    bytes.bytes.clear();
    player.Tick();
    expected.push_back(bytes.bytes);
  }

  ASSERT_EQ(played.size(), expected.size());
  size_t sounding = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(played[i], expected[i]) << "interrupt " << i;
    sounding += expected[i].size();
  }
  EXPECT_GT(sounding, 1000u);  // the song did play: notes, programs and controllers
}

// Closing the window while the soundtrack plays is leaving the program in order: the player
// stops with every channel's notes off and every sounding key released, and the farewell shows.
TEST(StructurePlayback, ClosingTheWindowWhilePlayingReleasesEveryNote) {
  constexpr int kTicks = 250;
  EditorRig rig;
  rig.StartUp();
  WriteSong(rig.editor);
  // The soundtrack as it plays; the end renews the editor's own.
  song::SongHeader header = rig.editor.soundtrack.header;
  std::vector<std::vector<uint8_t>> blocks;
  for (int p = 0; p < 2; ++p) {
    const uint8_t* block = rig.machine.memory.At(rig.editor.soundtrack.patternTable[p]);
    blocks.emplace_back(block, block + 6144);
  }

  Steps steps;
  steps.steps.push_back([](pc::Machine& machine) { machine.keyboard.Push({0, 0x3B}); });
  steps.steps.push_back([&](pc::Machine& machine) {
    for (int i = 0; i < kTicks; ++i) machine.FireTimerInterrupt();
    rig.midi.bytes.clear();
    machine.RequestClose();
  });
  rig.machine.SetFrontend(&steps);
  int exitCode = -1;
  try {
    MainLoop(rig.editor);
  } catch (const pc::ProgramEnd& end) {
    exitCode = end.exitCode;
  } catch (const Steps::Finished&) {
  }
  rig.machine.SetFrontend(nullptr);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_EQ(rig.editor.player.playing, 0);

  // The same ticks through a player of its own, then its Stop.
  pc::Machine other(QuietMachine());
  RecordedBytes bytes;
  pc::Mpu401 mpu(0x330, bytes);
  other.ports.Map(0x330, 2, mpu);
  player::Player player(other.ports);
  ASSERT_NE(player.port.Init(0x330), player::MpuPort::kInitFailed);
  player.song = &header;
  for (int p = 0; p < 2; ++p) player.patternBlocks[p] = blocks[size_t(p)].data();
  player.Start({.startPosition = 0, .follow = 1, .portAddress = 0x330, .gmMode = 0});
  for (int i = 0; i < kTicks; ++i) player.Tick();
  bytes.bytes.clear();
  player.Stop();
  std::vector<uint8_t> stop = bytes.bytes;
  // The end stops the player, then renews the soundtrack, which stops it once more; the keys
  // it released stay recorded, so the second stop sends the same bytes.
  player.Stop();
  EXPECT_EQ(rig.midi.bytes, bytes.bytes);
  ASSERT_EQ(bytes.bytes.size(), 2 * stop.size());

  // All Notes Off on the 16 channels, then a note-off for each key still sounding.
  std::vector<uint8_t> notesOff;
  for (int channel = 0; channel < 16; ++channel) {
    for (uint8_t b : {uint8_t(0xB0 + channel), uint8_t(0x7B), uint8_t(0x7F)}) notesOff.push_back(b);
  }
  ASSERT_GT(stop.size(), notesOff.size()) << "no key was sounding";
  EXPECT_EQ(std::vector<uint8_t>(stop.begin(), stop.begin() + 48), notesOff);
  for (size_t i = 48; i < stop.size(); i += 3) {
    EXPECT_EQ(stop[i] & 0xF0, 0x80) << i;
    EXPECT_EQ(stop.at(i + 2), 0x7F) << i;
  }
  // The farewell, on the text screen the program found at start-up.
  const uint8_t* page = rig.machine.memory.At(pc::kTextSegment);
  std::string top;
  for (int x = 0; x < 28; ++x) top += char(page[x * 2]);
  EXPECT_EQ(top, "Amber Quarry sends kisses...");
}

// F2 continues with the blocks the player started on, and never reads one that no longer
// belongs to its pattern: after a new pattern was undone and done again in another block, its
// entry reads as an illegal jump; a pattern untouched since plays on.
TEST(StructurePlayback, F2DropsABlockThePatternNoLongerHas) {
  EditorRig rig;
  rig.StartUp();
  Editor& editor = rig.editor;
  WriteSong(editor);
  StartPlayback(editor, 0, 1);
  editor.player.Stop();
  const uint8_t* first = editor.player.patternBlocks[0];
  EditAction action;
  // The history's last step is the song's notes; a new pattern on top of it.
  editor.edits.BeginAction(EditAction::PatternAllocated);
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.EndAction();
  StartPlayback(editor, 0, 1);
  editor.player.Stop();
  ASSERT_NE(editor.player.patternBlocks[2], nullptr);
  ASSERT_TRUE(editor.history.Undo(action));
  // Something else takes the freed memory, so the redone pattern gets another block.
  pc::DosResult other = pc::dos::Allocate(editor.machine.dos, 16);
  ASSERT_FALSE(other.carry);
  ASSERT_TRUE(editor.history.Redo(action));
  ASSERT_NE(editor.machine.memory.At(editor.soundtrack.patternTable[2]),
            editor.player.patternBlocks[2]);
  ResumePlayback(editor);
  EXPECT_EQ(editor.player.patternBlocks[2], nullptr);
  EXPECT_EQ(editor.player.patternBlocks[0], first);
  editor.player.Stop();
}

}  // namespace
}  // namespace editor::testing
