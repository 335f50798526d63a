#include <cstring>

#include "editor/awe32_environment.h"
#include "editor/command_line.h"
#include "editor/editor.h"
#include "editor/splash.h"
#include "editor/texts.h"

namespace editor {

namespace {

// DOS services start-up and shutdown issue.
constexpr uint8_t kPrintText = 0x09;
constexpr uint8_t kSetVerify = 0x2E;
constexpr uint8_t kResizeBlock = 0x4A;
constexpr uint8_t kExecute = 0x4B;
constexpr uint8_t kTerminate = 0x4C;
constexpr uint8_t kGetVerify = 0x54;

void PrintThroughGuard(Editor& editor, const char* text) {
  pc::DosRequest request;
  request.function = kPrintText;
  request.text = text;
  editor.toolkit.DosCall(request);
}

void PrintDirect(Editor& editor, const char* text) {
  pc::DosRequest request;
  request.function = kPrintText;
  request.text = text;
  editor.machine.dos.Call(request);
}

void SetVerifyDirect(Editor& editor, uint8_t flag) {
  pc::DosRequest request;
  request.function = kSetVerify;
  request.al = flag;
  editor.machine.dos.Call(request);
}

[[noreturn]] void Terminate(Editor& editor, uint8_t code) {
  pc::DosRequest request;
  request.function = kTerminate;
  request.al = code;
  editor.machine.dos.Call(request);
  throw pc::ProgramEnd{code};  // terminate does not come back
}

// The early ends of start-up: nothing of the player or the timer runs yet, and the screen is
// left as it is so that the message stays readable. Only the verify flag is put back.
[[noreturn]] void EndEarly(Editor& editor, const char* message, bool textMode) {
  if (textMode) editor.machine.video.SetMode(pc::kTextMode);
  PrintDirect(editor, message);
  SetVerifyDirect(editor, editor.startVerifyFlag);
  Terminate(editor, 1);
}

// Runs the card's utility inside the "Downloading Samples..." window. Returns false when it is
// missing (DOS errors 2 and 3); any other failure goes to the guard, which ends the program.
bool RunAwe32Utility(Editor& editor) {
  ui::UiToolkit& ui = editor.toolkit;
  ui.OpenWindow(24, 23, 32, 3);
  ui.DrawFrame(24, 23, 32, 3, 1, 0x1F);
  ui.PrintText(texts::kDownloadingSamples, 0x9E);

  pc::DosRequest request;
  request.function = kExecute;
  request.al = 0;  // load and execute, the parent waits
  request.name = editor.utilityPath.data();
  request.commandTail = texts::kUtilityTail;
  pc::DosResult result = editor.machine.dos.Call(request);
  ui.CloseWindow();
  if (!result.carry) return true;
  uint16_t code = result.ErrorCode();
  if (code == pc::kDosFileNotFound || code == pc::kDosPathNotFound) return false;
  ui.DosFailure(code);
  return true;
}

// The AWE32 path: the environment names the card's utility and ports; the utility readies the
// card's MPU-401.
void PrepareAwe32(Editor& editor) {
  Awe32Environment environment =
      CheckAwe32Environment(editor.machine.memory, editor.machine.dos.PspSegment());
  if (!environment.ok) EndEarly(editor, texts::kAwe32NotInstalled, true);
  editor.midiMode.mpuPort = environment.mpuPort;
  editor.midiMode.mixerBase = environment.mixerBase;
  std::strncpy(editor.utilityPath.data(), environment.utilityPath.c_str(),
               editor.utilityPath.size() - 1);

  editor.machine.video.SetMode(pc::kTextMode);
  editor.machine.video.LoadFont8x8();
  PrintThroughGuard(editor, texts::kWelcome);
  if (!RunAwe32Utility(editor)) EndEarly(editor, texts::kAwe32NotInstalled, true);
}

}  // namespace

Editor::Editor(pc::Machine& machine)
    : machine(machine),
      toolkit(machine, ui::ToolkitVariant::Editor),
      player(machine.ports),
      timer(player::TimerTickParts{machine.memory, machine.ports, toolkit.Guard(), player,
                                   structure, pattern}) {
  toolkit.SetShutdown([this] { Shutdown(*this); });
  // Closing the window is the user leaving: the same orderly end as Alt+X.
  machine.SetCloseHandler([this] { Shutdown(*this); });
}

void SetupTextScreen(Editor& editor) {
  pc::Machine& machine = editor.machine;
  machine.video.SetMode(pc::kTextMode);
  machine.video.LoadFont8x8();
  uint8_t* page = machine.memory.At(pc::kTextSegment);
  const char* title = editor.midiMode.useMpu ? texts::kTitleMpu : texts::kTitleAwe32;
  for (int x = 0; x < pc::kTextColumns; ++x) {
    page[x * 2] = ' ';
    page[x * 2 + 1] = 0x4F;
  }
  for (int i = 0; title[i]; ++i) page[i * 2] = uint8_t(title[i]);
  for (int i = 0; texts::kMakersNotice[i]; ++i)
    page[(58 + i) * 2] = uint8_t(texts::kMakersNotice[i]);
  for (int cell = pc::kTextColumns; cell < pc::kTextColumns * 50; ++cell) {
    page[cell * 2] = ' ';
    page[cell * 2 + 1] = 0x08;
  }
  editor.toolkit.HideCursor();
}

void NewSong(Editor& editor) {
  song::NewSongHooks hooks;
  hooks.stopPlayback = [&editor] { editor.player.Stop(); };
  hooks.clearMutes = [&editor] { editor.player.muted.fill(0); };
  hooks.resetEditors = [&editor] {
    editor.structure.orderTop = 0;
    editor.structure.orderRow = 0;
    editor.structure.orderColumn = 0;
    editor.pattern.octave = 3;
  };
  song::NewSong(editor.soundtrack, editor.toolkit.Guard(), hooks);
}

void Startup(Editor& editor) {
  pc::Machine& machine = editor.machine;

  // 1. Keep only the program image, so that pattern blocks and window save areas can be had.
  pc::DosRequest shrink;
  shrink.function = kResizeBlock;
  shrink.es = machine.dos.PspSegment();
  shrink.bx = machine.dos.Config().imageParagraphs;
  machine.dos.Call(shrink);

  // 2. Video mode and verify flag, for Shutdown; verify on.
  editor.startVideoMode = machine.video.GetMode();
  pc::DosRequest getVerify;
  getVerify.function = kGetVerify;
  editor.startVerifyFlag = uint8_t(editor.toolkit.DosCall(getVerify).ax);
  pc::DosRequest setVerify;
  setVerify.function = kSetVerify;
  setVerify.al = 1;
  editor.toolkit.DosCall(setVerify);

  // 3, 4.
  ShowSplash(editor);
  machine.video.SetMode(pc::kTextMode);

  // 5.
  CommandLineResult options = ParseCommandLine(machine.memory.At(machine.dos.PspSegment(), 0x80));
  if (options.malformed) EndEarly(editor, texts::kWhat, false);
  editor.midiMode = options.mode;

  // 6.
  if (editor.midiMode.useMpu == 0) PrepareAwe32(editor);

  // 7.
  PrintThroughGuard(editor, texts::kInitializingMpu);
  if (editor.player.port.Init(editor.midiMode.mpuPort) == player::MpuPort::kInitFailed) {
    EndEarly(editor, texts::kMpuFailed, false);
  }
  editor.stage = StartupStage::PortReady;

  // 8 to 11.
  SetupTextScreen(editor);
  editor.timer.TimerInstall();
  editor.stage = StartupStage::TimerRunning;
  NewSong(editor);
  editor.stage = StartupStage::SongReady;

  // The structure editor's main loop comes next; until it exists the program ends here.
  Shutdown(editor);
}

void Shutdown(Editor& editor) {
  // Each step undoes only what start-up has done.
  if (editor.stage >= StartupStage::PortReady) editor.player.Stop();
  if (editor.stage >= StartupStage::SongReady) NewSong(editor);
  if (editor.stage >= StartupStage::TimerRunning) editor.timer.TimerRemove();
  editor.machine.video.SetMode(editor.startVideoMode);
  SetVerifyDirect(editor, editor.startVerifyFlag);
  PrintDirect(editor, texts::kFarewell);
  Terminate(editor, 0);
}

}  // namespace editor
