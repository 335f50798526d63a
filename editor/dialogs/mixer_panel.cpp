#include "editor/dialogs/mixer_panel.h"

#include <array>
#include <cstdint>

#include "editor/editor.h"

namespace editor {
namespace {

constexpr int kPanelX = 18;
constexpr int kPanelY = 23;
constexpr int kPanelWidth = 44;
constexpr int kPanelHeight = 12;
constexpr uint8_t kPanelAttribute = 0x0F;
constexpr uint8_t kSelectedLabelAttribute = 0x1F;
constexpr uint8_t kKnob = 0xDB;
constexpr int kBottomRow = 32;  // the softest setting of every slider
constexpr int kLabelRow = 34;

constexpr uint16_t kIndexPort = 4;
constexpr uint16_t kDataPort = 5;

struct Slider {
  uint8_t leftRegister;
  uint8_t rightRegister;
  uint8_t shift;  // the value bits start here
  uint8_t step;
  uint8_t largest;
  // Shown values per knob row: the knob sits `value / perRow` rows above the bottom.
  uint8_t perRow;
  uint8_t column;
  uint8_t labelColumn;
  uint8_t labelWidth;
};

// In panel order: Midi, CD, Line, Master, Treble, Bass, Gain.
constexpr std::array<Slider, 7> kSliders = {{
    {0x34, 0x35, 3, 4, 31, 4, 24, 23, 4},
    {0x36, 0x37, 3, 4, 31, 4, 29, 28, 2},
    {0x38, 0x39, 3, 4, 31, 4, 34, 32, 4},
    {0x30, 0x31, 3, 4, 31, 4, 39, 37, 6},
    {0x44, 0x45, 4, 2, 15, 2, 47, 45, 6},
    {0x46, 0x47, 4, 2, 15, 2, 53, 52, 4},
    {0x41, 0x42, 6, 1, 3, 1, 59, 58, 4},
}};
constexpr int kLastSlider = int(kSliders.size()) - 1;

// The chip is written Master first, then Midi, CD, Line, Treble, Bass and Gain.
constexpr std::array<int, 7> kWriteOrder = {3, 0, 1, 2, 4, 5, 6};

// From row 24 (blank) to the labels on row 34; 0xB3 draws the slider tracks.
constexpr char kTemplate[] =
    "\r"
    "   0 \xB3 -- \xB3 -- \xB3 -- \xB3   +14 \xB3 --- \xB3        \r"
    "   - \xB3 -- \xB3 -- \xB3 -- \xB3       \xB3 --- \xB3  ViZuz! \r"
    "   - \xB3 -- \xB3 -- \xB3 -- \xB3       \xB3 --- \xB3        \r"
    "   - \xB3 -- \xB3 -- \xB3 -- \xB3       \xB3 --- \xB3        \r"
    "   - \xB3 -- \xB3 -- \xB3 -- \xB3       \xB3 --- \xB3  8x \xB3  \r"
    "   - \xB3 -- \xB3 -- \xB3 -- \xB3       \xB3 --- \xB3  4x \xB3  \r"
    "   - \xB3 -- \xB3 -- \xB3 -- \xB3       \xB3 --- \xB3  2x \xB3  \r"
    " -60 \xB3 -- \xB3 -- \xB3 -- \xB3   -14 \xB3 --- \xB3  1x \xB3  \r"
    "\r"
    "    Midi CD  Line Master  Treble Bass  Gain";

using SliderValues = std::array<uint8_t, kSliders.size()>;

uint8_t ReadRegister(Editor& editor, uint8_t index) {
  uint16_t base = editor.midiMode.mixerBase;
  editor.machine.ports.Out(uint16_t(base + kIndexPort), index);
  return editor.machine.ports.In(uint16_t(base + kDataPort));
}

void WriteRegister(Editor& editor, uint8_t index, uint8_t value) {
  uint16_t base = editor.midiMode.mixerBase;
  editor.machine.ports.Out(uint16_t(base + kIndexPort), index);
  editor.machine.ports.Out(uint16_t(base + kDataPort), value);
}

// Whatever the bus answers is taken as it comes: shifted down, any byte is a value in range.
SliderValues ReadChip(Editor& editor) {
  SliderValues values{};
  for (size_t i = 0; i < kSliders.size(); ++i) {
    const Slider& s = kSliders[i];
    int left = ReadRegister(editor, s.leftRegister) >> s.shift;
    int right = ReadRegister(editor, s.rightRegister) >> s.shift;
    values[i] = uint8_t((left + right) / 2);
  }
  return values;
}

// Both sides of every slider get its one shown value, the other bits 0.
void WriteChip(Editor& editor, const SliderValues& values) {
  for (int i : kWriteOrder) {
    const Slider& s = kSliders[size_t(i)];
    auto value = uint8_t(values[size_t(i)] << s.shift);
    WriteRegister(editor, s.leftRegister, value);
    WriteRegister(editor, s.rightRegister, value);
  }
}

SliderValues Draw(Editor& editor, uint16_t origin) {
  ui::UiToolkit& toolkit = editor.toolkit;
  toolkit.SetPrintOrigin(origin);
  toolkit.PrintText(kTemplate, kPanelAttribute);
  SliderValues values = ReadChip(editor);
  for (size_t i = 0; i < kSliders.size(); ++i) {
    const Slider& s = kSliders[i];
    uint16_t knob = ui::CellOffset(s.column, kBottomRow - values[i] / s.perRow);
    toolkit.PutCell(knob, kKnob, toolkit.AttributeAt(knob));
  }
  const Slider& selected = kSliders[editor.mixer.mixerSelection];
  for (int x = selected.labelColumn; x < selected.labelColumn + selected.labelWidth; ++x) {
    toolkit.PutAttribute(ui::CellOffset(x, kLabelRow), kSelectedLabelAttribute);
  }
  return values;
}

}  // namespace

void MixerPanel(Editor& editor) {
  ui::UiToolkit& toolkit = editor.toolkit;
  MixerState& state = editor.mixer;
  if (state.mixerSelection > kLastSlider) state.mixerSelection = 0;

  toolkit.OpenWindow(kPanelX, kPanelY, kPanelWidth, kPanelHeight);
  toolkit.DrawFrame(kPanelX, kPanelY, kPanelWidth, kPanelHeight, 1, kPanelAttribute);
  const uint16_t origin = toolkit.PrintOrigin();
  SliderValues values = Draw(editor, origin);

  for (;;) {
    pc::BiosKey key = toolkit.ReadKey();
    if (key.character == ui::kCharEsc) break;
    const Slider& s = kSliders[state.mixerSelection];
    uint8_t& value = values[state.mixerSelection];
    if (key.scan == ui::kScanLeft) {
      if (state.mixerSelection > 0) --state.mixerSelection;
    } else if (key.scan == ui::kScanRight) {
      if (state.mixerSelection < kLastSlider) ++state.mixerSelection;
    } else if (key.scan == ui::kScanUp) {
      value = value + s.step > s.largest ? s.largest : uint8_t(value + s.step);
      WriteChip(editor, values);
    } else if (key.scan == ui::kScanDown) {
      // At the bottom already: nothing is written and nothing redrawn.
      if (value < s.step) continue;
      value = uint8_t(value - s.step);
      WriteChip(editor, values);
    }
    values = Draw(editor, origin);
  }
  toolkit.CloseWindow();
}

}  // namespace editor
