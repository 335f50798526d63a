#include "setup/setup.h"

#include "pc/dos_api/dos_calls.h"
#include "pc/dos_psp.h"
#include "pc/sound/midi_destination.h"
#include "setup/batch_file.h"
#include "setup/devices.h"
#include "setup/texts.h"

namespace setup {
namespace {

constexpr int kScreenRows = 25;
constexpr uint8_t kTitleAttribute = 0x1F;
constexpr uint8_t kShade = 0xB0;
constexpr uint8_t kShadeAttribute = 0x07;

constexpr int kPromptX = 4, kPromptY = 20, kPromptWidth = 70, kPromptHeight = 1;
constexpr uint8_t kPromptFrameAttribute = 0x4E;
constexpr uint8_t kPromptAttribute = 0x4F;

// The four devices fit within the ten rows allowed.
constexpr int kMenuX = 28, kMenuY = 7, kMenuRows = 10;
constexpr uint8_t kMenuListAttribute = 0x5F;
constexpr uint8_t kMenuItemAttribute = 0x5D;
constexpr uint8_t kMenuBarAttribute = 0x7F;

constexpr int kFormX = 23, kFormY = 10;
constexpr uint8_t kFieldAttribute = 0x0F;
constexpr uint8_t kActiveAttribute = 0x1E;
constexpr uint8_t kFormTextAttribute = 0x07;
constexpr int kAddressSlot = 0;

// Two rows below the form's shadow, in the form's own text colour: something to read, not to
// choose.
constexpr int kDestinationRow = 15;
constexpr uint8_t kDestinationAttribute = 0x07;

// Setting the mode comes first because it clears the screen. Row 0 is then blanked in the title
// colour before the two texts go over it, and the shading starts at row 1 to leave them alone.
void DrawScreen(Setup& setup) {
  ui::UiToolkit& ui = setup.toolkit;
  setup.machine.video.SetMode(pc::kTextMode);
  for (int x = 0; x < ui::kScreenColumns; ++x) {
    ui.PutCell(ui::CellOffset(x, 0), ' ', kTitleAttribute);
  }
  for (int i = 0; texts::kTitle[i]; ++i) {
    ui.PutCell(ui::CellOffset(i, 0), uint8_t(texts::kTitle[i]), kTitleAttribute);
  }
  for (int i = 0; texts::kMakersCredit[i]; ++i) {
    ui.PutCell(ui::CellOffset(texts::kMakersCreditColumn + i, 0), uint8_t(texts::kMakersCredit[i]),
               kTitleAttribute);
  }
  for (int y = 1; y < kScreenRows; ++y) {
    for (int x = 0; x < ui::kScreenColumns; ++x) {
      ui.PutCell(ui::CellOffset(x, y), kShade, kShadeAttribute);
    }
  }
  ui.HideCursor();
}

// The bar stays for the whole run: drawn without a window, and drawn again for the second
// question.
void DrawPrompt(Setup& setup, const char* prompt) {
  ui::UiToolkit& ui = setup.toolkit;
  ui.DrawFrame(kPromptX, kPromptY, kPromptWidth, kPromptHeight, 0, kPromptFrameAttribute);
  // No position is passed, so the text relies on the DrawFrame call just before it.
  ui.PrintText(prompt, kPromptAttribute);
}

void DrawDestination(Setup& setup) {
  std::string line = texts::kMidiGoesTo + MidiDestinationLine(setup.machine) + " ";
  // Cutting the line to the screen width keeps the start column below from going negative. On 80
  // columns, a line of 41 characters starts at (80 - 41) / 2 = 19.
  if (line.size() > size_t(ui::kScreenColumns)) line.resize(ui::kScreenColumns);
  int x = (ui::kScreenColumns - int(line.size())) / 2;
  for (size_t i = 0; i < line.size(); ++i) {
    setup.toolkit.PutCell(ui::CellOffset(x + int(i), kDestinationRow), uint8_t(line[i]),
                          kDestinationAttribute);
  }
}

// The address digit, or false when the form was cancelled.
bool AskAddress(Setup& setup, uint8_t& digit) {
  ui::UiToolkit& ui = setup.toolkit;
  DrawPrompt(setup, texts::kSetupMpu);
  ui.ClearFields();
  // Preset after ClearFields, which would otherwise wipe it. Accepting the form unchanged gives
  // digit 3, hence /MIDI330 in the batch file.
  ui.SetFieldValue(kAddressSlot, kDefaultAddressDigit, 0);
  DrawDestination(setup);
  uint16_t result = ui.EditForm({.x = kFormX,
                                 .y = kFormY,
                                 .fieldAttribute = kFieldAttribute,
                                 .activeAttribute = kActiveAttribute,
                                 .textAttribute = kFormTextAttribute,
                                 .firstField = 0,
                                 .textCharacters = ui::kStandardCharacters,
                                 .formTemplate = texts::kAddressForm});
  // On cancel `digit` is left untouched, and the caller ends the setup without writing.
  if (result == ui::kFormCancelled) return false;
  // One digit: the slot holds 0 to 9, and a blank field 0.
  digit = uint8_t(ui.GetFieldValue(kAddressSlot).value % 10);
  return true;
}

}  // namespace

// Both handlers capture `this`, so the object has to stay in place for as long as either can be
// called.
Setup::Setup(pc::Machine& machine) : machine(machine), toolkit(machine, ui::ToolkitVariant::Setup) {
  toolkit.SetShutdown([this] { EndSetup(*this); });
  // Closing the window is leaving without an answer: nothing is written.
  machine.SetCloseHandler([this] { EndSetup(*this); });
}

// An unset variable is passed on as an empty string, so the description does not tell the two
// apart.
std::string MidiDestinationLine(const pc::Machine& machine) {
  const pc::Segment psp = machine.dos.PspSegment();
  std::string midiOut =
      pc::EnvironmentValue(machine.memory, psp, "NOTEWRIGHT_MIDI_OUT").value_or("");
  std::string soundFont =
      pc::EnvironmentValue(machine.memory, psp, "NOTEWRIGHT_SOUNDFONT").value_or("");
  return pc::DescribeMidiDestination(midiOut, soundFont);
}

void RunSetup(Setup& setup) {
  pc::Machine& machine = setup.machine;
  ui::UiToolkit& ui = setup.toolkit;

  // Only the program's own block; video mode and verify flag remembered, verify on.
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
  // Read before DrawScreen switches to text mode, or the mode to return to would be lost.
  setup.startVideoMode = machine.video.GetMode();
  setup.startVerifyFlag = uint8_t(pc::dos::GetVerify(ui.Guard()).ax);
  pc::dos::SetVerify(ui.Guard(), 1);

  // The setup's screen and the question it asks.
  DrawScreen(setup);
  DrawPrompt(setup, texts::kSelectDevice);

  // The device from the menu, and its port address when the device has one; Esc ends here.
  uint8_t choice = ui.PickList({.x = kMenuX,
                                .y = kMenuY,
                                .listAttribute = kMenuListAttribute,
                                .itemAttribute = kMenuItemAttribute,
                                .barAttribute = kMenuBarAttribute,
                                .maxRows = kMenuRows,
                                .items = kDeviceMenu,
                                .initialBarRow = 0,
                                .initialFirstItem = 0});
  // EndSetup does not return, so a choice past the last device never reaches the cast or the table
  // of texts in BatchText.
  if (choice == ui::kPickCancelled || choice >= kDeviceCount) EndSetup(setup);
  Device device = Device(choice);
  // The AWE32 skips the form and keeps this digit, which has no effect: its text contains no port
  // option.
  uint8_t digit = kDefaultAddressDigit;
  if (AsksForAddress(device) && !AskAddress(setup, digit)) EndSetup(setup);

  // The batch file the launcher runs. A failure has been shown by the guard; the setup ends all
  // the same.
  WriteBatchFile(ui.Guard(), kBatchFileName, BatchText(device, digit));

  // Back to the video mode and verify flag it found, with the farewell.
  EndSetup(setup);
}

void EndSetup(Setup& setup) {
  pc::Machine& machine = setup.machine;
  // The mode is restored before the farewell is printed, since changing it afterwards would clear
  // the message.
  machine.video.SetMode(setup.startVideoMode);
  pc::dos::SetVerify(machine.dos, setup.startVerifyFlag);
  pc::dos::Print(machine.dos, texts::kFarewell);
  pc::dos::Terminate(machine.dos, 0);
  throw pc::ProgramEnd{0};  // terminate does not come back
}

}  // namespace setup
