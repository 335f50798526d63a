// A long random run of keys through the structure editor, the pattern editor and its settings
// mode, with the timer ticking and the music playing between them: after every key the
// soundtrack and the cursor record stay inside their limits, and every note the preview started
// has been released when the pattern editor is left and at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "editor/structure/structure_loop.h"
#include "editor/tests/pattern_rig.h"
#include "pc/drive/script.h"

namespace editor::testing {
namespace {

// Data bytes after a channel message's status, as the MIDI standard counts them: this test
// reads the stream on its own terms, not with the program's table.
int ChannelDataBytes(uint8_t status) {
  const int kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The same run in the sanitizer build: under a minute there too.
constexpr int kKeys = 300000;

std::vector<pc::BiosKey> Pool(const std::vector<std::pair<std::string, int>>& weighted) {
  std::vector<pc::BiosKey> keys;
  for (const auto& [name, weight] : weighted) {
    pc::BiosKey key;
    bool queued = false;
    if (!pc::ParseKeyName(name, key, queued) || !queued) ADD_FAILURE() << name;
    for (int i = 0; i < weight; ++i) keys.push_back(key);
  }
  return keys;
}

// The structure editor mostly enters the pattern editor; it allocates patterns, plays, erases
// the soundtrack now and then and undoes (so that blocks and clipboards outlive their patterns).
std::vector<pc::BiosKey> StructureKeys() {
  return Pool({{"Ctrl+Enter", 30},
               {"Shift+Ins", 4},
               {"Ins", 2},
               {"Down", 3},
               {"Up", 3},
               {"F1", 2},
               {"F2", 1},
               {"T", 1},
               {"1", 1},
               {"+", 1},
               {"-", 1},
               {"E", 1},
               {"y", 2},
               {"n", 1},
               {"Ctrl+z", 2},
               {"Ctrl+y", 1}});
}

std::vector<pc::BiosKey> PatternKeys() {
  std::vector<std::pair<std::string, int>> keys;
  for (char c : std::string("awsedftgyhujkolp;'")) keys.push_back({std::string(1, c), 3});
  for (char c : std::string("0123456789abcdef")) keys.push_back({std::string(1, c), 2});
  for (const char* name :
       {"Space",     "-",        "=",          "C",          "<",         ">",        "M",
        "S",         "T",        "!",          "@",          "*",         "Enter",    "Tab",
        "Shift+Tab", "Home",     "End",        "Shift+Home", "Shift+End", "PgUp",     "PgDn",
        "Ins",       "Del",      "Shift+Ins",  "Shift+Del",  "F1",        "F2",       "F5",
        "F7",        "F9",       "Shift+F5",   "Shift+F6",   "Shift+F8",  "Shift+F1", "Ctrl+F1",
        "Shift+F2",  "Shift+F3", "Ctrl+F2",    "Ctrl+F3",    "n",         "Y",        "+",
        "?",         "`",        "Ctrl+Enter", "Ctrl+z",     "Ctrl+z",    "Ctrl+y"})
    keys.push_back({name, 1});
  for (const char* name : {"Left", "Right", "Up", "Down", "Shift+Up", "Shift+Down"})
    keys.push_back({name, 6});
  for (const char* name : {"Shift+Left", "Shift+Right", "Shift+PgDn", "Shift+PgUp", "Esc"})
    keys.push_back({name, 2});
  return Pool(keys);
}

void ExpectWithinLimits(Editor& editor) {
  const editor::PatternEditorState& p = editor.pattern;
  const song::SongHeader& header = editor.soundtrack.header;
  ASSERT_LE(header.patternCount(), song::kPatterns);
  ASSERT_LE(p.firstTrack, 24);
  ASSERT_LE(p.cursorColumn, 39);
  ASSERT_LE(p.cursorRow, 63);
  ASSERT_LE(p.blockTrack, 31);
  ASSERT_LE(p.blockStart, 64);
  ASSERT_LE(p.blockEnd, 64);
  ASSERT_LE(p.octave, 7);
  ASSERT_LE(p.settingsField, 4);
  if (p.showCellCursor) {
    ASSERT_LT(p.shownPattern, header.patternCount());
  }
  for (int pattern = 0; pattern < header.patternCount(); ++pattern) {
    song::ConstPatternView cells =
        editor.soundtrack.Pattern(static_cast<const pc::Memory&>(editor.machine.memory), pattern);
    for (int track = 0; track < song::kTracks; ++track) {
      for (int row = 0; row < song::kRows; ++row)
        ASSERT_LE(cells.Note(track, row), song::kNoteCut) << pattern << " " << track << " " << row;
      // The instrument may be any byte (the settings' hexadecimal entry types them all).
      song::TrackDefaultValues s = song::GetTrackDefaults(header, pattern, track);
      ASSERT_LE(s.pan, 0x7F);
      ASSERT_LE(s.reverb, 0x7F);
      ASSERT_LE(s.chorus, 0x7F);
    }
  }
}

class RandomKeys : public pc::Frontend {
 public:
  explicit RandomKeys(Editor& editor) : editor_(editor) {}

  void WaitForKey(pc::Machine& machine) override {
    ExpectWithinLimits(editor_);
    if (::testing::Test::HasFatalFailure()) {
      for (const pc::BiosKey& k : recent_)
        std::fprintf(stderr, "recent key %02X %02X\n", k.character, k.scan);
    }
    bool inStructure =
        editor_.structure.showStructureCursor && editor_.toolkit.Windows().depth == 0;
    if (inStructure) {
      // Back from the pattern editor: the preview has let go of its note.
      EXPECT_EQ(editor_.patternEditing.previewNote, kNoPreviewNote) << "after " << done_;
    } else {
      ++patternKeys_;
    }
    if (done_ == kKeys || ::testing::Test::HasFatalFailure()) throw Finished{};
    for (int n = random_() % 6; n > 0; --n) machine.FireTimerInterrupt();
    const std::vector<pc::BiosKey>& pool = inStructure ? structureKeys_ : patternKeys_pool_;
    pc::BiosKey key = pool[random_() % pool.size()];
    recent_.push_back(key);
    if (recent_.size() > 12) recent_.erase(recent_.begin());
    machine.keyboard.Push(key);
    ++done_;
  }
  void WaitFrame(pc::Machine&) override {}
  int PatternKeysPressed() const { return patternKeys_; }

  struct Finished {};

 private:
  Editor& editor_;
  int done_ = 0;
  int patternKeys_ = 0;
  std::mt19937 random_{20261222};
  std::vector<pc::BiosKey> recent_;
  std::vector<pc::BiosKey> structureKeys_ = StructureKeys();
  std::vector<pc::BiosKey> patternKeys_pool_ = PatternKeys();
};

// Note-ons the main flow sent (the preview) that no later note-off of the main flow released.
std::set<std::pair<int, int>> SoundingPreviewNotes(const MidiRecorder& recorder, int& started) {
  std::set<std::pair<int, int>> sounding;
  std::vector<uint8_t> message;
  int expected = 0;
  for (size_t i = 0; i < recorder.bytes.size(); ++i) {
    if (recorder.fromInterrupt[i]) continue;
    uint8_t byte = recorder.bytes[i];
    if (byte & 0x80) {
      message = {byte};
      expected = byte >= 0xF0 ? -1 : ChannelDataBytes(byte);
      continue;
    }
    if (expected <= 0 || message.empty()) continue;
    message.push_back(byte);
    if (int(message.size()) - 1 < expected) continue;
    int kind = message[0] & 0xF0;
    int channel = message[0] & 0x0F;
    if (kind == 0x90 && message[2] != 0) {
      sounding.insert({channel, message[1]});
      ++started;
    }
    if (kind == 0x80 || (kind == 0x90 && message[2] == 0)) sounding.erase({channel, message[1]});
    message.resize(1);  // the next data bytes would be running status, which we never send
    expected = 0;
  }
  return sounding;
}

TEST(PatternEditorRandomRun, StaysInsideTheLimitsAndReleasesEveryPreviewNote) {
  EditorRig rig;
  MidiRecorder recorder(rig.machine);
  pc::Mpu401 mpu(0x330, recorder);
  rig.machine.ports.Map(0x330, 2, mpu);  // replaces the rig's interface: bytes with their flow
  rig.StartUp();
  Editor& editor = rig.editor;
  ASSERT_EQ(editor.stage, StartupStage::SongReady);

  RandomKeys keys(editor);
  rig.machine.SetFrontend(&keys);
  try {
    MainLoop(editor);
  } catch (const RandomKeys::Finished&) {
  }
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_GT(keys.PatternKeysPressed(), kKeys / 2);
  // The program's end lets go of whatever still sounds.
  try {
    Shutdown(editor);
  } catch (const pc::ProgramEnd&) {
  }
  rig.machine.SetFrontend(nullptr);
  int started = 0;
  std::set<std::pair<int, int>> sounding = SoundingPreviewNotes(recorder, started);
  EXPECT_GT(started, kKeys / 300);  // the run did play notes, not only music
  EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes, first on channel "
                                << sounding.begin()->first << " key " << sounding.begin()->second;
}

}  // namespace
}  // namespace editor::testing
