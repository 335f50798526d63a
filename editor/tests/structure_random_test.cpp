// A long random run of keys through the structure editor, with the timer ticking and the music
// playing between them: after every key the soundtrack stays inside its limits and the main
// screen's frames and labels stay whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "editor/editor.h"
#include "editor/structure/main_screen.h"
#include "editor/structure/structure_loop.h"
#include "editor/tests/editor_rig.h"

namespace editor {
namespace {

// The keys the structure editor knows, and a few it does not. Alt+X, Esc, the mixer and the
// help are left out: they leave this screen.
struct RandomKey {
  pc::BiosKey key;
  bool shift = false;
};

std::vector<RandomKey> StructureKeys() {
  std::vector<RandomKey> keys;
  for (uint8_t scan : {0x48, 0x50, 0x49, 0x51, 0x47, 0x4F, 0x4B, 0x4D, 0x52, 0x53, 0x3B, 0x3C})
    keys.push_back({{0, scan}});
  keys.push_back({{0, 0x52}, true});  // Shift+Ins
  for (char c : std::string("0123456789abcdef+-gsT!@#$%^&*yYnxZ "))
    keys.push_back({{uint8_t(c), 0}});
  // Shift+Ins often, so that the soundtrack fills up to its 64 patterns, and Del as often, so
  // that the structure does not stay full and refuse the insertions.
  for (int i = 0; i < 8; ++i) {
    keys.push_back({{0, 0x52}, true});
    keys.push_back({{0, 0x53}});
  }
  keys.push_back({{0x0D, 0x1C}});  // Enter: the rename form takes the keys that follow
  return keys;
}

// The frames and labels of the main screen outside the places its views and values fill.
std::vector<uint8_t> Furniture(pc::Machine& machine) {
  const uint8_t* page = machine.memory.At(pc::kTextSegment);
  std::vector<uint8_t> cells;
  auto keep = [&](int x, int y) {
    cells.push_back(page[(y * 80 + x) * 2]);
    cells.push_back(page[(y * 80 + x) * 2 + 1]);
  };
  for (int x = 0; x < 80; ++x) {
    keep(x, 1);
    keep(x, 17);
    keep(x, 43);
    keep(x, 49);
  }
  for (int x = 3; x < 27; ++x) keep(x, 4);  // the structure box's header
  for (int y = 12; y <= 14; ++y)
    for (int x = 30; x < 42; ++x) keep(x, y);  // the title box's labels
  for (int y = 44; y <= 48; ++y)
    for (int x = 1; x < 14; ++x) keep(x, y);  // the info box's labels
  return cells;
}

void ExpectWithinLimits(const Editor& editor) {
  const song::SongHeader& header = editor.soundtrack.header;
  const editor::StructureEditorState& s = editor.structure;
  ASSERT_LE(s.orderTop, 120);
  ASSERT_LE(s.orderRow, 7);
  ASSERT_LE(s.orderColumn, 1);
  ASSERT_LE(header.patternCount(), song::kPatterns);
  bool ended = false;
  for (int i = 0; i < song::kOrderEntries && !ended; ++i) {
    uint8_t entry = header.orderEntry(i);
    ended = entry == song::kOrderStop || entry == song::kOrderGoTo;
    if (!ended) {
      ASSERT_LT(entry, header.patternCount()) << "entry " << i;
      ASSERT_EQ(header.orderTranspose(i) & 0x40, 0) << "transpose " << i;
    }
  }
  for (int p = 0; p < song::kPatterns; ++p) {
    for (int i = 0; i < song::header::kPatternNameSize; ++i) {
      uint8_t c = header.patternName(p)[i];
      ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "pattern " << p;
    }
  }
}

// Feeds a random key at every wait, with a few timer interrupts before it, and checks the song
// and the screen at each.
class RandomKeys : public pc::Frontend {
 public:
  RandomKeys(Editor& editor, int count) : editor_(editor), left_(count), keys_(StructureKeys()) {}

  void WaitForKey(pc::Machine& machine) override {
    if (furniture_.empty()) furniture_ = Furniture(machine);
    ExpectWithinLimits(editor_);
    if (!editor_.toolkit.Windows().depth) {
      ASSERT_EQ(Furniture(machine), furniture_) << "after " << done_ << " keys";
    }
    if (left_-- == 0 || ::testing::Test::HasFatalFailure()) throw Finished{};
    for (int n = random_() % 40; n > 0; --n) machine.FireTimerInterrupt();
    // Now and then the erase confirmation, which the keys that follow answer.
    RandomKey erase{{'E', 0}};
    const RandomKey& next = random_() % 3000 == 0 ? erase : keys_[random_() % keys_.size()];
    pc::BiosKey key = next.key;
    key.heldFlags = next.shift ? uint8_t(pc::kLeftShift) : uint8_t(0);
    machine.keyboard.Push(key);
    ++done_;
    mostPatterns_ = std::max<int>(mostPatterns_, editor_.soundtrack.header.patternCount());
  }
  int MostPatterns() const { return mostPatterns_; }
  void WaitFrame(pc::Machine&) override {}

  struct Finished {};

 private:
  Editor& editor_;
  int left_;
  int done_ = 0;
  std::vector<RandomKey> keys_;
  std::mt19937 random_{20261222};
  std::vector<uint8_t> furniture_;
  int mostPatterns_ = 0;
};

TEST(StructureEditorRandomRun, KeepsTheSoundtrackInsideItsLimits) {
  testing::EditorRig rig;
  rig.StartUp();
  Editor& editor = rig.editor;
  pc::Machine& machine = rig.machine;
  ASSERT_EQ(editor.stage, StartupStage::SongReady);

  RandomKeys keys(editor, 30000);
  machine.SetFrontend(&keys);
  try {
    MainLoop(editor);
  } catch (const RandomKeys::Finished&) {
  }
  machine.SetFrontend(nullptr);
  // The run reached the full soundtrack, where Shift+Ins stops allocating.
  EXPECT_EQ(keys.MostPatterns(), song::kPatterns);
}

}  // namespace
}  // namespace editor
