#include "editor/session/startup.h"

#include <cstring>

#include "editor/dialogs/load_dialog.h"
#include "editor/dialogs/ports_window.h"
#include "editor/editor.h"
#include "editor/pattern/note_preview.h"
#include "editor/pattern/pattern_editor.h"
#include "editor/playback.h"
#include "editor/session/awe32_environment.h"
#include "editor/session/command_line.h"
#include "editor/session/recovery.h"
#include "editor/session/splash.h"
#include "editor/session/startup_song.h"
#include "editor/session/texts.h"
#include "editor/session/window_title.h"
#include "editor/structure/main_screen.h"
#include "editor/structure/structure_loop.h"
#include "editor/timer/clock_follow.h"
#include "editor/timer/interrupt_chores.h"
#include "editor/user_settings.h"
#include "pc/dos_api/dos_calls.h"
#include "pc/dos_files.h"
#include "pc/dos_psp.h"

namespace editor {

namespace {

// The "Downloading Samples..." window while the card's utility runs.
constexpr int kDownloadBoxX = 24;
constexpr int kDownloadBoxY = 23;
constexpr int kDownloadBoxWidth = 32;
constexpr int kDownloadBoxHeight = 3;
constexpr int kDownloadFrameStyle = 1;
constexpr uint8_t kDownloadFrameAttribute = 0x1F;
constexpr uint8_t kDownloadTextAttribute = 0x9E;  // blinking yellow on blue

// The editor's text screen: the title row and the makers' notice on it, the rest blank.
constexpr int kScreenRows = 50;
constexpr uint8_t kTitleRowAttribute = 0x4F;
constexpr int kMakersNoticeColumn = 58;
constexpr uint8_t kBlankScreenAttribute = 0x08;

constexpr uint8_t kEarlyExitCode = 1;
constexpr uint8_t kNormalExitCode = 0;
constexpr uint8_t kVerifyOn = 1;

void PrintThroughGuard(Editor& editor, const char* text) {
  pc::dos::Print(editor.toolkit.Guard(), text);
}

void PrintDirect(Editor& editor, const char* text) {
  pc::dos::Print(editor.machine.dos, text);
}

void SetVerifyDirect(Editor& editor, uint8_t flag) {
  pc::dos::SetVerify(editor.machine.dos, flag);
}

[[noreturn]] void Terminate(Editor& editor, uint8_t code) {
  pc::dos::Terminate(editor.machine.dos, code);
  throw pc::ProgramEnd{code};  // terminate does not come back
}

// The early ends of start-up: nothing of the player or the timer runs yet, and the screen is
// left as it is so that the message stays readable. Only the verify flag is put back.
[[noreturn]] void EndEarly(Editor& editor, const char* message, bool textMode) {
  if (textMode) editor.machine.video.SetMode(pc::kTextMode);
  PrintDirect(editor, message);
  SetVerifyDirect(editor, editor.startVerifyFlag);
  Terminate(editor, kEarlyExitCode);
}

// Runs the card's utility inside the "Downloading Samples..." window. Returns false when it is
// missing (DOS errors 2 and 3); any other failure goes to the guard, which ends the program.
bool RunAwe32Utility(Editor& editor) {
  ui::UiToolkit& ui = editor.toolkit;
  ui.OpenWindow(kDownloadBoxX, kDownloadBoxY, kDownloadBoxWidth, kDownloadBoxHeight);
  ui.DrawFrame(kDownloadBoxX, kDownloadBoxY, kDownloadBoxWidth, kDownloadBoxHeight,
               kDownloadFrameStyle, kDownloadFrameAttribute);
  ui.PrintText(texts::kDownloadingSamples, kDownloadTextAttribute);

  // The parent waits for the utility.
  pc::DosResult result =
      pc::dos::Execute(editor.machine.dos, editor.utilityPath.data(), texts::kUtilityTail);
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
      timer(editor::TimerTickParts{machine.memory, machine.ports, toolkit.Guard(), player,
                                   structure, pattern}) {
  toolkit.SetShutdown([this] { Shutdown(*this); });
  // Closing the window is the user leaving: the same orderly end as Alt+X.
  machine.SetCloseHandler([this] { Shutdown(*this); });
  // A MIDI keyboard's notes, as the main flow waits for keys.
  InstallMidiKeyboard(*this);
  edits.AddListener(&history);
  edits.AddListener(&journal);
  edits.AddListener(&messages);
  timer.everyInterrupt = editor::ViewHook{&EveryInterrupt, this};
  timer.beforeTick = editor::ViewHook{&FollowBeforeTick, this};
  edits.AddListener(&unsaved);
}

void SetupTextScreen(Editor& editor) {
  pc::Machine& machine = editor.machine;
  machine.video.SetMode(pc::kTextMode);
  machine.video.LoadFont8x8();
  uint8_t* page = machine.memory.At(pc::kTextSegment);
  const char* title = editor.midiMode.useMpu ? texts::kTitleMpu : texts::kTitleAwe32;
  for (int x = 0; x < pc::kTextColumns; ++x) {
    page[x * 2] = ' ';
    page[x * 2 + 1] = kTitleRowAttribute;
  }
  for (int i = 0; title[i]; ++i) page[i * 2] = uint8_t(title[i]);
  for (int i = 0; texts::kMakersNotice[i]; ++i)
    page[(kMakersNoticeColumn + i) * 2] = uint8_t(texts::kMakersNotice[i]);
  for (int cell = pc::kTextColumns; cell < pc::kTextColumns * kScreenRows; ++cell) {
    page[cell * 2] = ' ';
    page[cell * 2 + 1] = kBlankScreenAttribute;
  }
  editor.toolkit.HideCursor();
}

song::NewSongHooks NewSongHooks(Editor& editor) {
  song::NewSongHooks hooks;
  hooks.stopPlayback = [&editor] {
    editor.player.Stop();
    ReleasePreviewNote(editor);
    editor.playbackStarted = false;
  };
  hooks.clearMutes = [&editor] { editor.player.muted.fill(0); };
  hooks.resetEditors = [&editor] {
    editor.structure.orderTop = 0;
    editor.structure.orderRow = 0;
    editor.structure.orderColumn = 0;
    editor.pattern.octave = 3;
  };
  return hooks;
}

void NewSong(Editor& editor) {
  song::NewSong(editor.soundtrack, editor.toolkit.Guard(), NewSongHooks(editor));
}

void Startup(Editor& editor) {
  pc::Machine& machine = editor.machine;

  // Keep only the program image, so that pattern blocks and window save areas can be had.
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);

  // Video mode and verify flag, for Shutdown; verify on.
  editor.startVideoMode = machine.video.GetMode();
  editor.startVerifyFlag = uint8_t(pc::dos::GetVerify(editor.toolkit.Guard()).ax);
  pc::dos::SetVerify(editor.toolkit.Guard(), kVerifyOn);
  // What saves of killed runs left half-written in the current directory goes.
  pc::RemoveDeadSaves(machine.dos.Config().directory);

  // The splash picture waits for a key, then the text mode the editor draws in.
  ShowSplash(editor);
  machine.video.SetMode(pc::kTextMode);

  // The options of the command line choose the MIDI mode; a malformed one ends the program.
  CommandLineResult options =
      ParseCommandLine(machine.memory.At(machine.dos.PspSegment(), pc::kPspTailLength));
  if (options.malformed) EndEarly(editor, texts::kWhat, false);
  editor.midiMode = options.mode;
  ReadPreviewSetting(editor);
  ReadClockSettings(editor);

  // The AWE32 path readies the card before anything is sent to it.
  if (editor.midiMode.useMpu == 0) PrepareAwe32(editor);

  // The MPU-401 into UART mode: from here on MIDI may be sent.
  PrintThroughGuard(editor, texts::kInitializingMpu);
  if (editor.player.port.Init(editor.midiMode.mpuPort) == player::MpuPort::kInitFailed) {
    EndEarly(editor, texts::kMpuFailed, false);
  }
  editor.stage = StartupStage::PortReady;

  // The editor's screen, the timer interrupt, and the empty soundtrack it starts with.
  SetupTextScreen(editor);
  DrawMainFrames(editor);
  editor.timer.TimerInstall();
  editor.stage = StartupStage::TimerRunning;
  NewSong(editor);
  editor.stage = StartupStage::SongReady;
  // From here on the window's title names the soundtrack.
  machine.SetTitleSource([&editor](pc::TitleState& state) { DescribeTitle(editor, state); });
  // The soundtrack the launcher was given, loaded and checked as the load dialog does.
  LoadStartupSong(editor,
                  [&editor](const song::LoadResult& result) { ShowLoadOutcome(editor, result); });

  // The journal starts from the soundtrack in memory; then a soundtrack an earlier run left
  // unsaved is offered back.
  editor.journal.Start();
  OfferRecovery(editor);
  CheckPortsFile(editor);

  MainLoop(editor);
}

void Shutdown(Editor& editor) {
  // The editor is going; the machine may outlive it.
  editor.machine.SetTitleSource(nullptr);
  editor.machine.SetMidiInputHandler(nullptr);
  EndTake(editor);
  // The journal first: it stays on disk when the soundtrack has unsaved changes.
  editor.journal.End();
  // Each step undoes only what start-up has done.
  if (editor.stage >= StartupStage::PortReady) editor.player.Stop();
  if (editor.stage >= StartupStage::SongReady) NewSong(editor);
  if (editor.stage >= StartupStage::TimerRunning) editor.timer.TimerRemove();
  editor.machine.video.SetMode(editor.startVideoMode);
  SetVerifyDirect(editor, editor.startVerifyFlag);
  PrintDirect(editor, texts::kFarewell);
  Terminate(editor, kNormalExitCode);
}

}  // namespace editor
