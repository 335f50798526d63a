// The editor's own words on the player's message line, in process: what they cover comes back
// when they go, and the player's own message on that line is never taken away by them.
#include <gtest/gtest.h>

#include <string>

#include "editor/playback.h"
#include "editor/structure/structure_loop.h"
#include "editor/tests/editor_rig.h"
#include "editor/timer/live_displays.h"
#include "ui/tests/test_support.h"

namespace editor::testing {
namespace {

std::string Line(const pc::Machine& machine) {
  return ui::test::TextAt(machine, 3, 2, 32);
}

TEST(MessageLine, WhatTheWordsCoveredComesBackWhenTheirTimeIsUp) {
  EditorRig rig;
  rig.StartUp();
  // Some cells of the panel's own line, as a box or an earlier message may leave them.
  uint8_t* page = rig.machine.memory.At(pc::kTextSegment);
  for (int x = 3; x < 35; ++x) {
    page[2 * 160 + x * 2] = uint8_t('a' + x % 26);
    page[2 * 160 + x * 2 + 1] = uint8_t(0x10 + x);
  }
  std::vector<uint8_t> before(page + 2 * 160, page + 3 * 160);
  rig.editor.messages.Show({"Undone: ", "note"});
  rig.editor.messages.Show({"Redone: ", "note"});  // words over words
  EXPECT_EQ(Line(rig.machine), "Redone: note                    ");
  EXPECT_EQ(ui::test::AttrAt(rig.machine, 3, 2), 0x70);
  for (int i = 0; i < MessageLine::kShownInterrupts - 1; ++i) rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), "Redone: note                    ");
  rig.machine.FireTimerInterrupt();
  EXPECT_EQ(std::vector<uint8_t>(page + 2 * 160, page + 3 * 160), before);
}

// A warning stays through its time and the next changes, until other words of ours come.
TEST(MessageLine, AWarningStaysUntilOtherWordsTakeItsPlace) {
  EditorRig rig;
  rig.StartUp();
  std::string before = Line(rig.machine);
  rig.editor.messages.ShowLasting({"Can't write journal: disk full"});
  for (int i = 0; i < 3 * MessageLine::kShownInterrupts; ++i) rig.machine.FireTimerInterrupt();
  rig.editor.edits.AllocatePattern(rig.editor.toolkit.Guard());
  EXPECT_EQ(Line(rig.machine), "Can't write journal: disk full  ");
  rig.editor.messages.Show({"Journal written again"});
  for (int i = 0; i < MessageLine::kShownInterrupts; ++i) rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), before);
}

// What the host's devices say reaches the line at the next interrupt: a port gone stays, its
// return goes as our other words go.
TEST(MessageLine, AMidiPortGoneAndBackIsSaidAtTheNextInterrupt) {
  EditorRig rig;
  rig.StartUp();
  std::string before = Line(rig.machine);
  rig.machine.notices.Post(pc::HostNotice::MidiOutGone);
  rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), "MIDI out gone, music plays on   ");
  for (int i = 0; i < 2 * MessageLine::kShownInterrupts; ++i) rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), "MIDI out gone, music plays on   ");
  rig.machine.notices.Post(pc::HostNotice::MidiOutBack);
  rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), "MIDI out back                   ");
  for (int i = 0; i < MessageLine::kShownInterrupts; ++i) rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), before);
}

// A device that is both output and input, unplugged: both are said, one interrupt after the
// other, and neither hides the other.
TEST(MessageLine, TheOutputAndTheInputGoneAtOnceAreBothSaid) {
  EditorRig rig;
  rig.StartUp();
  rig.machine.notices.Post(pc::HostNotice::MidiOutGone);
  rig.machine.notices.Post(pc::HostNotice::MidiInGone);
  rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), "MIDI out gone, music plays on   ");
  rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), "MIDI in gone                    ");
  // Only the newest of each port: gone and back before a look is back.
  rig.machine.notices.Post(pc::HostNotice::MidiInGone);
  rig.machine.notices.Post(pc::HostNotice::MidiInBack);
  rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), "MIDI in back                    ");
  EXPECT_EQ(rig.machine.notices.Take(), pc::HostNotice::None);
}

// The timer may rest only while its interrupts have nothing to do: not while our words count
// down, nor while a MIDI clock runs or the music plays.
TEST(MessageLine, TheTimerRestsOnlyWhenNothingIsLeftToDo) {
  EditorRig rig;
  rig.StartUp();
  rig.machine.FireTimerInterrupt();
  EXPECT_TRUE(rig.machine.TimerMayRest());
  rig.editor.messages.Show({"Undone: ", "note"});
  rig.machine.FireTimerInterrupt();
  EXPECT_FALSE(rig.machine.TimerMayRest());
  for (int i = 0; i < MessageLine::kShownInterrupts; ++i) rig.machine.FireTimerInterrupt();
  EXPECT_TRUE(rig.machine.TimerMayRest());
  // A MIDI clock out runs on while the music is stopped.
  rig.editor.player.clock.on = true;
  rig.machine.FireTimerInterrupt();
  EXPECT_FALSE(rig.machine.TimerMayRest());
  rig.editor.player.clock.on = false;
  rig.machine.FireTimerInterrupt();
  EXPECT_TRUE(rig.machine.TimerMayRest());
  rig.editor.edits.AllocatePattern(rig.editor.toolkit.Guard());
  rig.editor.soundtrack.header.orderEntry(0) = 0;
  StartPlayback(rig.editor, 0);
  rig.machine.FireTimerInterrupt();
  EXPECT_FALSE(rig.machine.TimerMayRest());
}

// Words whose time ends while a box lies over them go when the box closes and brings them back.
TEST(MessageLine, WordsHiddenByABoxGoOnceItCloses) {
  EditorRig rig;
  rig.StartUp();
  std::string before = Line(rig.machine);
  rig.editor.messages.Show({"Undone: ", "note"});
  ui::UiToolkit& ui = rig.editor.toolkit;
  ui.OpenWindow(1, 1, 40, 3);
  ui.DrawFrame(1, 1, 40, 3, 0, 0x1F);
  for (int i = 0; i < MessageLine::kShownInterrupts + 5; ++i) rig.machine.FireTimerInterrupt();
  ui.CloseWindow();
  EXPECT_EQ(Line(rig.machine), "Undone: note                    ");
  rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), before);
}

// A message the player writes while ours shows stays: the illegal jump's stays on screen after
// the stop it reports, whatever time our words had left.
TEST(MessageLine, ThePlayersIllegalJumpStaysAfterOurWordsTimeIsUp) {
  EditorRig rig;
  rig.StartUp();
  Editor& editor = rig.editor;
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.soundtrack.header.orderEntry(0) = 0;
  editor.soundtrack.header.orderEntry(1) = song::kOrderGoTo;
  editor.soundtrack.header.orderTranspose(1) = 5;  // a jump forward: illegal
  editor.messages.Show({"Undone: ", "note"});
  StartPlayback(editor, 1);
  rig.machine.FireTimerInterrupt();
  ASSERT_EQ(editor.player.playing, 0);
  EXPECT_EQ(Line(rig.machine), std::string(player::kIllegalJumpText) + " ");
  for (int i = 0; i < 2 * MessageLine::kShownInterrupts; ++i) rig.machine.FireTimerInterrupt();
  EXPECT_EQ(Line(rig.machine), std::string(player::kIllegalJumpText) + " ");
  EXPECT_EQ(ui::test::AttrAt(rig.machine, 3, 2), 0xF4);
}

}  // namespace
}  // namespace editor::testing
