// The mixer panel against the Sound Blaster 16 mixer chip model on the machine's port bus.
#include "editor/dialogs/mixer_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "key_steps.h"
#include "pc/sound/synth/sb16_mixer.h"

namespace editor {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::kDown;
using testing::kEsc;
using testing::kLeft;
using testing::kRight;
using testing::kUp;

// Slider columns and label cells of the panel, in panel order (Midi, CD, Line, Master, Treble,
// Bass, Gain).
constexpr std::array<int, 7> kColumn = {24, 29, 34, 39, 47, 53, 59};
constexpr std::array<int, 7> kLabelFirst = {23, 28, 32, 37, 45, 52, 58};
constexpr std::array<int, 7> kLabelLast = {26, 29, 35, 42, 50, 55, 61};
constexpr std::array<int, 7> kTopRow = {25, 25, 25, 25, 25, 25, 29};

constexpr uint8_t kTrack = 0xB3;
constexpr uint8_t kKnob = 0xDB;

// A chip at a base other than the usual one, so that the panel must take it from the mode.
class MixerPanelTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kBase = 0x240;
  void SetUp() override {
    rig.editor.midiMode.mixerBase = kBase;
    rig.machine.ports.Map(kBase + 4, 2, chip);
  }
  void Set(uint8_t index, uint8_t value) { chip.Write(index, value); }
  // The row of the knob in the slider's column, or -1 when there is not exactly one.
  static int KnobRow(const pc::Machine& m, int slider) {
    int found = -1;
    for (int y = kTopRow[size_t(slider)]; y <= 32; ++y) {
      uint8_t c = CharAt(m, kColumn[size_t(slider)], y);
      if (c == kKnob) {
        if (found >= 0) return -1;
        found = y;
      } else if (c != kTrack) {
        return -1;
      }
    }
    return found;
  }
  static int Selected(const pc::Machine& m) {
    int selected = -1;
    for (int i = 0; i < 7; ++i) {
      bool lit = true;
      for (int x = kLabelFirst[size_t(i)]; x <= kLabelLast[size_t(i)]; ++x) {
        lit = lit && AttrAt(m, x, 34) == 0x1F;
      }
      if (lit) selected = selected < 0 ? i : 99;
    }
    return selected;
  }
  void Open() {
    chip.TakeWrites();
    MixerPanel(rig.editor);
    EXPECT_TRUE(rig.steps.Done());
  }

  testing::PanelRig rig;
  pc::Sb16Mixer chip{kBase};
};

TEST_F(MixerPanelTest, DrawsTheTemplateInBrightWhiteOverADoubleFrame) {
  rig.steps.Then(
      [](pc::Machine& m) {
        // Rows 24 to 35 of the interior, columns 19 to 62; "|" marks a slider track.
        const std::vector<std::string> expected = {
            "                                            ",
            "   0 | -- | -- | -- |   +14 | --- |         ",
            "   - | -- | -- | -- |       | --- |  ViZuz! ",
            "   - | -- | -- | -- |       | --- |         ",
            "   - | -- | -- | -- |       | --- |         ",
            "   - | -- | -- | -- |       | --- |  8x |   ",
            "   - | -- | -- | -- |       | --- |  4x |   ",
            "   - | -- | -- | -- |       | --- |  2x |   ",
            " -60 | -- | -- | -- |   -14 | --- |  1x |   ",
            "                                            ",
            "    Midi CD  Line Master  Treble Bass  Gain ",
            "                                            ",
        };
        for (int y = 24; y <= 35; ++y) {
          std::string row;
          for (int x = 19; x <= 62; ++x) {
            uint8_t c = CharAt(m, x, y);
            row += c == kTrack || c == kKnob ? '|' : char(c);
            bool label = y == 34 && x >= 23 && x <= 26;  // Midi is selected at the start
            EXPECT_EQ(AttrAt(m, x, y), label ? 0x1F : 0x0F) << x << "," << y;
          }
          EXPECT_EQ(row, expected[size_t(y - 24)]) << "row " << y;
        }
        EXPECT_EQ(CharAt(m, 18, 23), 0xC9);
        EXPECT_EQ(CharAt(m, 63, 23), 0xBB);
        EXPECT_EQ(CharAt(m, 18, 36), 0xC8);
        EXPECT_EQ(CharAt(m, 63, 36), 0xBC);
        EXPECT_EQ(CharAt(m, 40, 23), 0xCD);
        EXPECT_EQ(CharAt(m, 18, 30), 0xBA);
        EXPECT_EQ(AttrAt(m, 63, 36), 0x0F);
      },
      kEsc);
  Open();
}

// The knob of every slider from its two registers: their value bits added and halved.
TEST_F(MixerPanelTest, EveryKnobShowsTheMeanOfItsTwoRegisters) {
  struct Registers {
    uint8_t left, right;
    int value;  // the shown value
    int row;
  };
  // Midi, CD, Line, Master, Treble, Bass, Gain.
  const std::array<Registers, 7> cases = {{
      {0x00, 0xF8, 15, 29},  // (0 + 31) / 2
      {0x40, 0x40, 8, 30},
      {0x08, 0x00, 0, 32},  // (1 + 0) / 2 rounds down
      {0xF8, 0xF8, 31, 25},
      {0xF0, 0x00, 7, 29},  // tone: 25 + (7 - 7 / 2)
      {0x80, 0x90, 8, 28},
      {0x80, 0x40, 1, 31},  // gain: 29 + (3 - 1)
  }};
  const std::array<std::array<uint8_t, 2>, 7> registers = {{{0x34, 0x35},
                                                            {0x36, 0x37},
                                                            {0x38, 0x39},
                                                            {0x30, 0x31},
                                                            {0x44, 0x45},
                                                            {0x46, 0x47},
                                                            {0x41, 0x42}}};
  for (size_t i = 0; i < 7; ++i) {
    Set(registers[i][0], cases[i].left);
    Set(registers[i][1], cases[i].right);
  }
  rig.steps.Then(
      [&](pc::Machine& m) {
        for (int i = 0; i < 7; ++i) EXPECT_EQ(KnobRow(m, i), cases[size_t(i)].row) << i;
      },
      kEsc);
  Open();
  EXPECT_TRUE(chip.Writes().empty());  // looking writes nothing
}

// A change writes all seven shown values, each to its left and right register, Master first.
TEST_F(MixerPanelTest, AChangeWritesAllFourteenRegistersInOrder) {
  chip.Reset();        // Midi and Master 24 of 31, CD and Line 0, tone 8, gain 1x
  Set(0x36, 0x50);     // CD left 10, right 0: shown as 5
  rig.steps.Key(kUp);  // Midi 24 -> 28
  rig.steps.Key(kEsc);
  Open();
  const std::vector<pc::MixerWrite> expected = {
      {0x30, 0xC0}, {0x31, 0xC0}, {0x34, 0xE0}, {0x35, 0xE0}, {0x36, 0x28},
      {0x37, 0x28}, {0x38, 0x00}, {0x39, 0x00}, {0x44, 0x80}, {0x45, 0x80},
      {0x46, 0x80}, {0x47, 0x80}, {0x41, 0x00}, {0x42, 0x00},
  };
  EXPECT_EQ(chip.Writes(), expected);
}

struct KeyCase {
  const char* name;
  int slider;           // selected with Right from Midi
  uint8_t left, right;  // the slider's registers before
  int rowBefore;        // its knob
  pc::BiosKey key;
  bool writes;      // the key writes the chip
  uint8_t written;  // to both registers
  int rowAfter;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class MixerKeyTest : public MixerPanelTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MixerKeyTest, StepsTheSelectedSlider) {
  const KeyCase& c = GetParam();
  const std::array<uint8_t, 7> leftRegister = {0x34, 0x36, 0x38, 0x30, 0x44, 0x46, 0x41};
  uint8_t left = leftRegister[size_t(c.slider)];
  Set(left, c.left);
  Set(uint8_t(left + 1), c.right);
  for (int i = 0; i < c.slider; ++i) rig.steps.Key(kRight);
  rig.steps.Then(
      [&](pc::Machine& m) {
        EXPECT_EQ(KnobRow(m, c.slider), c.rowBefore);
        EXPECT_EQ(Selected(m), c.slider);
        chip.TakeWrites();
        // A mark inside the panel: only a redraw takes it away.
        m.memory.At(pc::kTextSegment)[(26 * 80 + 19) * 2] = '#';
      },
      c.key);
  rig.steps.Then(
      [&](pc::Machine& m) {
        EXPECT_EQ(KnobRow(m, c.slider), c.rowAfter);
        EXPECT_EQ(CharAt(m, 19, 26), c.writes ? ' ' : '#');
      },
      kEsc);
  Open();
  if (c.writes) {
    EXPECT_EQ(chip.Writes().size(), 14u);
    EXPECT_EQ(chip.Read(left), c.written);
    EXPECT_EQ(chip.Read(uint8_t(left + 1)), c.written);
  } else {
    EXPECT_TRUE(chip.Writes().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MixerKeyTest,
    ::testing::Values(
        KeyCase{"MasterAtTheTopStaysThere", 3, 0xF8, 0xF8, 25, kUp, true, 0xF8, 25},
        KeyCase{"MasterHalfOpenStepsFromTheMean", 3, 0xF8, 0x00, 29, kUp, true, 0x98, 28},
        KeyCase{"MidiDownByFour", 0, 0xC0, 0xC0, 26, kDown, true, 0xA0, 27},
        KeyCase{"VolumeBelowOneStepStays", 2, 0x18, 0x18, 32, kDown, false, 0, 32},
        KeyCase{"GainAtTheBottomStays", 6, 0x00, 0x00, 32, kDown, false, 0, 32},
        KeyCase{"GainUpOne", 6, 0x00, 0x00, 32, kUp, true, 0x40, 31},
        KeyCase{"GainTopStays", 6, 0xC0, 0xC0, 29, kUp, true, 0xC0, 29},
        KeyCase{"TrebleOneCannotGoDown", 4, 0x10, 0x10, 32, kDown, false, 0, 32},
        KeyCase{"TrebleOneUpGivesThree", 4, 0x10, 0x10, 32, kUp, true, 0x30, 31},
        KeyCase{"BassFourteenUpStopsAtFifteen", 5, 0xE0, 0xE0, 25, kUp, true, 0xF0, 25}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MixerPanelTest, SelectionStopsAtTheEndsAndIsKeptBetweenOpenings) {
  rig.steps.Then([](pc::Machine& m) { EXPECT_EQ(Selected(m), 0); }, kLeft);
  rig.steps.Then(
      [](pc::Machine& m) {
        EXPECT_EQ(Selected(m), 0);
        m.memory.At(pc::kTextSegment)[(26 * 80 + 19) * 2] = '#';
      },
      kRight);
  // Left at Midi changed nothing, but the panel was drawn again.
  rig.steps.Then([](pc::Machine& m) { EXPECT_EQ(CharAt(m, 19, 26), ' '); }, kRight);
  for (int i = 0; i < 6; ++i) rig.steps.Key(kRight);  // past Gain
  rig.steps.Then([](pc::Machine& m) { EXPECT_EQ(Selected(m), 6); }, kLeft);
  rig.steps.Then([](pc::Machine& m) { EXPECT_EQ(Selected(m), 5); }, kEsc);
  Open();
  EXPECT_EQ(rig.editor.mixer.mixerSelection, 5);

  // Reopened on Bass: Up changes Bass.
  chip.Reset();
  rig.steps.Then([](pc::Machine& m) { EXPECT_EQ(Selected(m), 5); }, kUp);
  rig.steps.Key(kEsc);
  Open();
  EXPECT_EQ(chip.Read(0x46), 0xA0);
  EXPECT_EQ(chip.Read(0x47), 0xA0);
}

// Any key the panel does not know reads the chip again: a change made behind its back shows.
TEST_F(MixerPanelTest, AnUnlistedKeyRedrawsFromTheChip) {
  chip.Reset();
  rig.steps.Then(
      [&](pc::Machine& m) {
        EXPECT_EQ(KnobRow(m, 3), 26);
        chip.Write(0x30, 0x00);
        chip.Write(0x31, 0x00);
        chip.TakeWrites();
      },
      pc::BiosKey{'x', 0x2D});
  rig.steps.Then([](pc::Machine& m) { EXPECT_EQ(KnobRow(m, 3), 32); }, kEsc);
  Open();
  EXPECT_TRUE(chip.Writes().empty());
}

TEST_F(MixerPanelTest, EscGivesBackTheScreenBeneath) {
  testing::FillBackground(rig.machine);
  const std::string before = testing::Page(rig.machine);
  rig.steps.Key(kUp);
  rig.steps.Key(kEsc);
  Open();
  EXPECT_EQ(testing::Page(rig.machine), before);
  EXPECT_EQ(rig.editor.toolkit.Windows().depth, 0);
}

// Where no chip answers the bus reads 0xFF: every knob at the top, and a change still writes.
TEST_F(MixerPanelTest, NoChipAtTheBaseShowsWhatTheBusGives) {
  rig.editor.midiMode.mixerBase = 0x260;
  rig.steps.Then(
      [](pc::Machine& m) {
        for (int i = 0; i < 7; ++i) EXPECT_EQ(KnobRow(m, i), kTopRow[size_t(i)]) << i;
      },
      kDown);
  rig.steps.Key(kEsc);
  Open();
  EXPECT_TRUE(chip.Writes().empty());  // the chip at 0x240 heard nothing
}

}  // namespace
}  // namespace editor
