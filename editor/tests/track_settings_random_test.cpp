// A long random run of keys through the track-settings mode and its lists, with the timer ticking
// and the music playing between them: after every key the cursor stays inside the view and the
// song, only the settings of the cursor's track in the shown pattern change, and no key but a
// typed digit makes an instrument byte that no list shows.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "editor/editor.h"
#include "editor/session/startup.h"
#include "editor/tests/editor_rig.h"
#include "editor/track_settings/track_settings.h"
#include "pc/dos_api/dos_calls.h"
#include "song/instrument_tables.h"

namespace editor {
namespace {

constexpr int kKeys = 20000;

struct RandomKey {
  pc::BiosKey key;
  bool hexDigit = false;
};

std::vector<RandomKey> SettingsKeys() {
  std::vector<RandomKey> keys;
  for (char c : std::string("0123456789abcdef")) keys.push_back({{uint8_t(c), 0}, true});
  // The lists, the steps, the star, Tab, the mute keys and keys the mode ignores. Esc and Up
  // leave the mode (or a list), and are in the mix so that lists close and the mode is entered
  // again.
  for (char c : std::string("IVRCPD\r-+\\\t!*MSABx\n\x1B")) keys.push_back({{uint8_t(c), 0}});
  for (int i = 0; i < 3; ++i) {  // the walk, more often than the rest
    for (uint8_t scan : {0x48, 0x50, 0x4B, 0x4D}) keys.push_back({{0, scan}});
  }
  for (uint8_t scan : {0x47, 0x4F, 0x49, 0x51, 0x52, 0x3B, 0x3C, 0x3D}) keys.push_back({{0, scan}});
  keys.push_back({{0, 0x0F, pc::kLeftShift}});   // Shift+Tab
  keys.push_back({{0, 0x4D, pc::kLeftShift}});   // Shift+Right
  keys.push_back({{0, 0x4B, pc::kRightShift}});  // Shift+Left
  return keys;
}

// Inside a list: its moves, choices and cancels, and a key it ignores.
std::vector<RandomKey> ListKeys() {
  std::vector<RandomKey> keys;
  for (uint8_t scan : {0x48, 0x50, 0x49, 0x51, 0x47, 0x4F}) keys.push_back({{0, scan}});
  keys.push_back({{0x0D, 0x1C}});
  keys.push_back({{0x1B, 0x01}});
  keys.push_back({{uint8_t('5'), 0}, true});
  return keys;
}

bool UnlistedInstrument(uint8_t instrument) {
  return instrument >= 0xF9 && instrument <= 0xFE;
}

class RandomRun : public pc::Frontend {
 public:
  RandomRun(Editor& editor, uint32_t start) : editor_(editor), random_(start) {
    keys_ = SettingsKeys();
    listKeys_ = ListKeys();
    before_ = editor.soundtrack.header.bytes;
  }

  void WaitForKey(pc::Machine& machine) override {
    Check();
    if (left == 0) throw std::out_of_range("run over");
    --left;
    for (int i = int(random_() % 3); i > 0; --i) machine.FireTimerInterrupt();
    const std::vector<RandomKey>& keys = editor_.toolkit.Windows().depth > 0 ? listKeys_ : keys_;
    last_ = keys[random_() % keys.size()];
    before_ = editor_.soundtrack.header.bytes;
    track_ = editor_.pattern.firstTrack + editor_.pattern.cursorColumn / 5;
    pattern_ = editor_.pattern.shownPattern;
    machine.keyboard.Push(last_.key);
  }
  void WaitFrame(pc::Machine&) override {}

  int left = kKeys;

 private:
  void Check() {
    const editor::PatternEditorState& p = editor_.pattern;
    ASSERT_LE(p.firstTrack, 24);
    ASSERT_LE(p.cursorColumn, 39);
    ASSERT_LE(p.settingsField, 4);
    ASSERT_LT(p.shownPattern, editor_.soundtrack.header.patternCount());
    const auto& now = editor_.soundtrack.header.bytes;
    if (std::memcmp(now.data(), before_.data(), now.size()) == 0) return;
    for (int offset = 0; offset < song::header::kSize; ++offset) {
      if (now[offset] == before_[offset]) continue;
      const bool playSlot = offset == song::header::kOrderEntry + song::kPatternPlaySlot ||
                            offset == song::header::kOrderTranspose + song::kPatternPlaySlot;
      const int setting = offset - song::header::kInstrumentPlane;
      const bool ownSettings = setting >= 0 && setting < 5 * song::header::kPlaneSize &&
                               setting % song::header::kPlaneSize == pattern_ * 32 + track_;
      ASSERT_TRUE(playSlot || ownSettings) << "byte " << std::hex << offset;
      if (playSlot) continue;
      const int plane = setting / song::header::kPlaneSize;  // in the order of TrackSetting
      if (plane >= int(song::TrackSetting::Pan)) {
        // Pan, reverb and chorus keep bit 7 clear: they all start clear here.
        ASSERT_EQ(now[offset] & 0x80, 0) << "byte " << std::hex << offset;
      }
      if (plane == int(song::TrackSetting::Instrument) && !last_.hexDigit) {
        ASSERT_FALSE(UnlistedInstrument(now[offset]) && !UnlistedInstrument(before_[offset]))
            << "key " << int(last_.key.character) << "," << int(last_.key.scan) << " made "
            << std::hex << int(now[offset]) << " from " << int(before_[offset]);
      }
    }
  }

  Editor& editor_;
  std::mt19937 random_;
  std::vector<RandomKey> keys_;
  std::vector<RandomKey> listKeys_;
  RandomKey last_;
  std::array<uint8_t, song::header::kSize> before_{};
  int track_ = 0, pattern_ = 0;
};

TEST(TrackSettingsRandom, KeysKeepTheSettingsAndTheCursorInsideTheirLimits) {
  pc::Machine machine(testing::QuietMachine());
  Editor editor(machine);
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
  SetupTextScreen(editor);
  ASSERT_TRUE(editor.timer.TimerInstall());
  NewSong(editor);
  for (int p = 0; p < 4; ++p) editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.soundtrack.header.orderEntry(0) = 0;
  // Cleared tracks, drum tracks and the ends of the lists, where the steps have their edges.
  for (int p = 0; p < 4; ++p) {
    for (int t = 0; t < song::kTracks; ++t) {
      const uint8_t instruments[] = {0xFF, uint8_t(0xF0 + t % 9), 188, uint8_t(t)};
      editor.soundtrack.header.setting(song::TrackSetting::Instrument, p, t) = instruments[t % 4];
    }
  }
  RandomRun run(editor, 20261222);
  machine.SetFrontend(&run);
  int entries = 0;
  try {
    while (run.left > 0) {
      ++entries;
      TrackSettingsMode(editor);
      ASSERT_EQ(editor.toolkit.Windows().depth, 0);  // every list closed behind it
      if (::testing::Test::HasFatalFailure()) break;
    }
  } catch (const std::out_of_range&) {
  }
  machine.SetFrontend(nullptr);
  editor.player.Stop();
  editor.timer.TimerRemove();
  EXPECT_GT(entries, 100);  // the run left the mode and came back many times
}

}  // namespace
}  // namespace editor
