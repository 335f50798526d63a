// Test support for the track-settings mode in process: a deterministic machine with the
// editor's text screen and a soundtrack of three patterns, keys written as text, a look at the
// text page, and a record of what reaches the edit door.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "editor/tests/key_steps.h"
#include "editor/track_settings/track_settings.h"
#include "pc/dos_api/dos_calls.h"

namespace editor::settings_testing {

using song::TrackSetting;

using Steps = testing::KeySteps;

using ui::test::AttrAt;
using ui::test::Char;
using ui::test::TextAt;

inline const pc::BiosKey kTab{0x09, 0x0F};
inline const pc::BiosKey kShiftTab{0, 0x0F, pc::kLeftShift};
inline const pc::BiosKey kShiftRight{0, 0x4D, pc::kLeftShift};
inline const pc::BiosKey kShiftLeft{0, 0x4B, pc::kRightShift};
inline const pc::BiosKey kF1{0, 0x3B};

// Keys written as text: one character each, and a few named keys in angle brackets.
inline std::vector<pc::BiosKey> Keys(const std::string& text) {
  std::vector<pc::BiosKey> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      keys.push_back(Char(text[i]));
      continue;
    }
    const size_t end = text.find('>', i);
    const std::string name = text.substr(i + 1, end - i - 1);
    i = end;
    if (name == "esc") keys.push_back(ui::test::kEsc);
    if (name == "enter") keys.push_back(ui::test::kEnter);
    if (name == "tab") keys.push_back(kTab);
    if (name == "up") keys.push_back(ui::test::kUp);
    if (name == "down") keys.push_back(ui::test::kDown);
    if (name == "left") keys.push_back(ui::test::kLeft);
    if (name == "right") keys.push_back(ui::test::kRight);
    if (name == "stab") keys.push_back(kShiftTab);
    if (name == "sright") keys.push_back(kShiftRight);
    if (name == "sleft") keys.push_back(kShiftLeft);
    if (name == "f1") keys.push_back(kF1);
    if (name == "home") keys.push_back(ui::test::kHome);
    if (name == "end") keys.push_back(ui::test::kEnd);
    if (name == "pgup") keys.push_back(ui::test::kPgUp);
    if (name == "pgdn") keys.push_back(ui::test::kPgDn);
    if (name == "ins") keys.push_back({0, 0x52});
    if (name == "f3") keys.push_back({0, 0x3D});
    if (name == "<") keys.push_back(Char('<'));
  }
  return keys;
}

// Counts what reaches the edit door, to show that the mode changes the song only through it.
class Recorder : public SongEditListener {
 public:
  void ActionBegun(EditAction action) override { actions.push_back(action); }
  void ActionEnded() override {}
  void ByteChanged(const SongPlace& place, uint8_t, uint8_t after) override {
    changes.push_back({place.block, place.offset, after});
  }
  void PatternAllocated(int) override {}
  void SongReplacing(EditAction) override {}
  void SongReplaced() override {}
  struct Change {
    int block, offset;
    uint8_t after;
  };
  std::vector<EditAction> actions;
  std::vector<Change> changes;
};

class SettingsMode : public ::testing::Test {
 protected:
  SettingsMode() : machine(testing::QuietMachine()), editor(machine) {
    machine.SetFrontend(&steps);
    // As start-up does, so that DOS has memory for blocks and boxes.
    pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
    SetupTextScreen(editor);
    NewSong(editor);
    for (int p = 0; p < 3; ++p) {
      song::AllocatePattern(editor.soundtrack, editor.toolkit.Guard(), machine.memory);
    }
    // The structure cursor on an entry that names a pattern, as the pattern editor is entered.
    editor.soundtrack.header.orderEntry(0) = 0;
    editor.edits.AddListener(&recorder);
  }
  ~SettingsMode() override { editor.edits.RemoveListener(&recorder); }

  void UseSet(song::InstrumentSet set) {
    editor.midiMode.instrumentSet = set;
    editor.midiMode.gmMode = set == song::InstrumentSet::GS ? 0 : 1;
    editor.midiMode.highestInstrument = set == song::InstrumentSet::GS ? 188 : 127;
  }
  // The cursor on visible track `visible` of the view starting at `first`, as the cell mode
  // leaves it (any position of the track).
  void Cursor(int first, int visible, int position = 4) {
    editor.pattern.firstTrack = uint8_t(first);
    editor.pattern.cursorColumn = uint8_t(visible * 5 + position);
  }
  uint8_t& Byte(TrackSetting kind, int track, int pattern = 0) {
    return editor.soundtrack.header.setting(kind, pattern, track);
  }
  void Push(const std::string& text) {
    for (const pc::BiosKey& key : Keys(text)) ASSERT_TRUE(machine.keyboard.Push(key));
  }
  // What the mode is handed when it waits next.
  void Then(std::function<void(pc::Machine&)> step) { steps.Then(std::move(step)); }
  void ThenKeys(const std::string& text) {
    Then([this, text](pc::Machine&) { Push(text); });
  }
  // Runs the mode over `keys` until it hands back to the cell mode.
  void Run(const std::string& keys) {
    Push(keys);
    TrackSettingsMode(editor);
  }
  // The keys the mode left unread (and takes them out of the queue).
  int KeysLeft() {
    int left = 0;
    pc::BiosKey key;
    while (machine.keyboard.Pop(key)) ++left;
    return left;
  }

  pc::Machine machine;
  Steps steps;
  Editor editor;
  Recorder recorder;
};

inline constexpr auto GS = song::InstrumentSet::GS;
inline constexpr auto GM = song::InstrumentSet::GM;
inline constexpr auto MT32 = song::InstrumentSet::MT32;
inline constexpr auto kInstrument = TrackSetting::Instrument;

}  // namespace editor::settings_testing
