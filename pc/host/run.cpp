#include "pc/host/run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "pc/drive/dumps.h"
#include "pc/drive/script_driver.h"
#include "pc/host/host_session.h"
#include "pc/machine.h"
#include "pc/os/console.h"
#include "pc/sdl/window_open.h"
#include "pc/term/terminal_frontend.h"

extern char** environ;

namespace pc {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);
  return environment;
}

// Where the DOS shell runs: NOTEWRIGHT_SHELL_WINDOW=1 in a terminal window of its own, 0 in
// the program's terminal; unset, `byDefault`.
bool ShellInTerminalWindow(bool byDefault) {
  std::string choice = Variable("NOTEWRIGHT_SHELL_WINDOW");
  if (choice == "1") return true;
  if (choice == "0") return false;
  return byDefault;
}

// Where the program is shown, from NOTEWRIGHT_FRONTEND: "terminal" the terminal it runs in
// (the launcher's --terminal), "window" a window alone; otherwise a window, or the terminal
// when no window can open and standard input and output are one.
enum class Display { Window, Terminal, WindowOrTerminal };

bool InTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

Display ChosenDisplay() {
  const std::string choice = Variable("NOTEWRIGHT_FRONTEND");
  if (choice == "terminal") return Display::Terminal;
  if (choice == "window" || !InTerminal()) return Display::Window;
  // With no display in the environment at all the terminal is known to be the one now, so the
  // DOS text output never scribbles over its page.
  return NoDisplayInEnvironment() ? Display::Terminal : Display::WindowOrTerminal;
}

// `inTerminal` says which of the two opened.
std::unique_ptr<Frontend> OpenFrontend(Display display, Machine& machine, bool& inTerminal,
                                       std::string& error) {
  inTerminal = display == Display::Terminal;
  if (inTerminal) return OpenTerminalFrontend(machine, error);
  std::unique_ptr<Frontend> window = OpenWindowFrontend(machine, error);
  if (window || display == Display::Window) return window;
  std::string terminalError;
  std::unique_ptr<Frontend> terminal = OpenTerminalFrontend(machine, terminalError);
  if (!terminal) error += "; " + terminalError;
  inTerminal = terminal != nullptr;
  return terminal;
}

// An early end in the terminal: the page goes with the alternate screen, so its text (a
// start-up message, a failure) is written out once the terminal is the user's again, its
// trailing blank lines and spaces left off.
std::string FinalPageText(const Machine& machine) {
  const VideoState state = machine.video.State();
  if (state.mode != kTextMode) return "";
  std::string page = ScreenDump(machine.video.TextPage(), state.rows);
  std::string text, line;
  size_t kept = 0;
  for (char c : page) {
    if (c != '\n') {
      line += c;
      continue;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
    if (!line.empty()) kept = text.size();
    line.clear();
  }
  text.resize(kept);
  return text;
}

// SIGTERM, SIGHUP or Ctrl+C in the program's terminal end it as closing the window does: the
// next key the program waits for finds the close request and runs the program's own orderly
// end. The program's own flow never polls; this thread sleeps until the signal (or its stop)
// and asks under the lock.
class SignalWatcher {
 public:
  explicit SignalWatcher(Machine& machine) : machine_(machine) {
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    thread_ = std::thread([this] { Watch(); });
  }
  ~SignalWatcher() {
    Stop();
    for (int fd : stopPipe_)
      if (fd >= 0) ::close(fd);
  }
  void Stop() {
    if (!thread_.joinable()) return;
    const char byte = 1;
    if (stopPipe_[1] < 0 || ::write(stopPipe_[1], &byte, 1) != 1) running_ = false;
    thread_.join();
  }

 private:
  void Watch() {
    while (running_) {
      if (InterruptRequested()) {
        machine_.WithLock([this] { machine_.RequestClose(); });
        return;
      }
      pollfd waits[2] = {{InterruptFd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      if (waits[0].fd < 0 || waits[1].fd < 0) {
        // Without the pipes the flag is looked at, as a last resort, 50 times a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      if (::poll(waits, 2, -1) <= 0) continue;
      if (waits[1].revents & POLLIN) return;
      // A byte with no request behind it (left from an earlier signal) is read away.
      char stale[16];
      if (!InterruptRequested() && ::read(waits[0].fd, stale, sizeof stale) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  Machine& machine_;
  int stopPipe_[2] = {-1, -1};
  std::atomic<bool> running_{true};
  std::thread thread_;
};

// An early end (a start-up message, a failure) in the window: a program started from a desktop
// menu has no terminal, so the last text screen stays up until a key or the window's close.
// The same text has gone to standard output already. Keys typed before the end do not count.
void HoldFinalScreen(Machine& machine, Frontend& window) {
  std::fflush(stdout);
  machine.SetCloseHandler(nullptr);
  machine.keyboard.Clear();
  window.WaitForKey(machine);
}

// The part of a run that owns the machine: everything is torn down in reverse order of
// construction once the program has ended, whichever way it ended.
int RunOnMachine(const ProgramInfo& info, MachineConfig config, Frontend* driver) {
  const Display display = ChosenDisplay();
  // The terminal shows the page; text the program prints would land in the middle of it.
  if (!driver && display == Display::Terminal) config.dos.echoToStdout = false;
  bool deterministic = config.deterministic;
  HostSession session(std::move(config), [&info](const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", info.name, line.c_str());
  });
  Machine* machine = &session.machine();

  SoundOptions options = SoundOptionsFromEnvironment();
  // A scripted run has no wall clock to play audio against.
  options.audio = !deterministic;
  options.mt32Timbres = info.mt32Timbres && info.mt32Timbres(*machine);
  if (!info.usesSound) {
    options.midiOut = "none";
    options.audio = false;
  }
  // A scripted run takes its MIDI input from the script alone, so that it stays deterministic.
  if (deterministic || !info.usesSound) options.midiIn.clear();
  session.StartDevices(options);
  // The editor's ports window switches the output through the devices themselves.
  if (session.sound()) machine->portChooser = session.sound()->Ports();

  std::unique_ptr<Frontend> window;
  bool inTerminal = false;
  if (driver) {
    machine->SetFrontend(driver);
    machine->midiLog.Enable(true);
  } else {
    std::string error;
    window = OpenFrontend(display, *machine, inTerminal, error);
    if (!window) {
      std::fprintf(
          stderr, "%s: %s: %s\n", info.name,
          display == Display::Terminal ? "cannot draw in the terminal" : "cannot open a window",
          error.c_str());
      return 1;
    }
    // A window that could not open left the terminal to show the page.
    if (inTerminal) machine->dos.StopEchoToStdout();
    machine->SetFrontend(window.get());
  }

  int status = 0;
  machine->EnterMainFlow();
  if (!deterministic) machine->StartTimerThread();
  SignalWatcher watcher(*machine);
  try {
    status = info.main(*machine);
  } catch (const ProgramEnd& end) {
    status = end.exitCode;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", info.name, failure.what());
    status = 1;
  }
  session.Stop();
  std::string finalText;
  if (window && status != 0 && inTerminal) {
    finalText = FinalPageText(*machine);
  } else if (window && status != 0) {
    HoldFinalScreen(*machine, *window);
  }
  watcher.Stop();
  // The end a signal asked for is said as a shell says it: 128 + the signal.
  if (status == 0 && InterruptRequested()) status = InterruptExitStatus();
  machine->SetFrontend(nullptr);
  machine->portChooser = nullptr;
  session.ReleaseDevices();
  window.reset();
  std::fputs(finalText.c_str(), stdout);
  std::fflush(stdout);
  return status;
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info) {
  // SIGINT, SIGTERM and SIGHUP are the program's before any library could take them.
  CatchInterrupt();
  MachineConfig config;
  for (int i = 1; i < argc; ++i) config.dos.arguments.emplace_back(argv[i]);
  config.dos.environment = HostEnvironment();
  config.dos.directory = ".";
  if (info.imageParagraphs != 0) config.dos.imageParagraphs = info.imageParagraphs;

  std::string scriptPath = Variable("NOTEWRIGHT_DRIVE");
  if (scriptPath.empty()) {
    config.deterministic = false;
    // Started from the desktop, with no terminal to type into: the DOS shell gets a terminal
    // window of its own.
    config.dos.shellInTerminalWindow = ShellInTerminalWindow(!isatty(STDIN_FILENO));
    return RunOnMachine(info, std::move(config), nullptr);
  }

  // The script is read and checked whole before anything starts, so a bad line never runs.
  config.deterministic = true;
  // A scripted run shares its terminal with whoever runs the script, unless told otherwise.
  config.dos.shellInTerminalWindow = ShellInTerminalWindow(false);
  Script script;
  std::string message;
  if (!LoadScript(scriptPath, script, message)) {
    std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
    return kScriptErrorStatus;
  }
  DumpOutput output;
  if (std::string outPath = Variable("NOTEWRIGHT_DRIVE_OUT"); !outPath.empty()) {
    if (!output.Open(outPath, message)) {
      std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
      return kScriptErrorStatus;
    }
  }
  ScriptDriver driver(std::move(script), output);
  return RunOnMachine(info, std::move(config), &driver);
}

}  // namespace pc
