// Load and execute: DOS paths to host programs, the error codes of a missing one, the waiting
// parent with the machine lock released.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/tests/test_support.h"

namespace pc::test {
namespace {

// Issues the load-and-execute call as a DOS program would, with subfunction 0 in AL. The request
// gets the caller's pointers, so both strings must live until the call returns.
DosResult Exec(DosServices& dos, const char* program, const char* tail = "") {
  DosRequest request;
  request.function = pc::DosFunction::Execute;
  request.al = 0;
  request.name = program;
  request.commandTail = tail;
  return dos.Call(request);
}

// Asks through the separate DOS call for the last child's exit code. The whole of AX is returned,
// so comparing it with 3 also requires the high byte to be 0.
uint16_t ReturnCode(DosServices& dos) {
  DosRequest request;
  request.function = pc::DosFunction::ReturnCode;
  return dos.Call(request).ax;
}

// A script that records its arguments and working directory, then exits with `code`.
void WriteScript(const std::string& path, int code) {
  // Each argument is written followed by "|", so word boundaries show in the result. With no
  // arguments printf still applies its format once and leaves a lone "|". ran.txt is a relative
  // name and so lands in the directory the child was started in.
  WriteHostFile(path, "#!/bin/sh\nprintf '%s|' \"$@\" > ran.txt\npwd >> ran.txt\nexit " +
                          std::to_string(code) + "\n");
  // Without the execute bits the script would be refused, as PLAIN.COM is in the first test.
  chmod(path.c_str(), 0755);
}

// Notes the start and end of a child in order, adding "locked" if the main flow still held the
// machine lock at that moment. Expecting the plain words therefore also checks that the lock was
// released.
class RecordingFrontend : public Frontend {
 public:
  void WaitForKey(Machine&) override {}
  void WaitFrame(Machine&) override {}
  void ChildStarting(Machine& machine) override {
    events.push_back(machine.MainFlowHoldsLock() ? "starting locked" : "starting");
  }
  void ChildEnded(Machine& machine) override {
    events.push_back(machine.MainFlowHoldsLock() ? "ended locked" : "ended");
  }
  std::vector<std::string> events;
};

// A missing last component gives file not found, while a missing directory before it gives path
// not found. Something that exists but cannot be run, whether a directory or a file without
// execute permission, gives access denied.
TEST(DosExecTest, MissingProgramsAreRefusedWithTheirCodes) {
  ScratchDirectory scratch;
  WriteHostFile(scratch / "PLAIN.COM", "not executable");
  // The mode is set explicitly so that the file has no execute bit.
  chmod((scratch / "PLAIN.COM").c_str(), 0644);
  Machine machine(ConfigFor(scratch.Path()));
  struct Case {
    std::string path;
    uint16_t code;
  } cases[] = {
      {"C:\\bin\\no-such-program", kDosFileNotFound},
      {"C:\\no-such-directory\\AWEUTIL.COM", kDosPathNotFound},
      {"NO-SUCH\\AWEUTIL.COM", kDosPathNotFound},
      {"C:\\bin", kDosAccessDenied},  // a directory
      {"PLAIN.COM", kDosAccessDenied},
      {"", kDosFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosResult result = Exec(machine.dos, c.path.c_str());
    EXPECT_TRUE(result.carry);
    EXPECT_EQ(result.ErrorCode(), c.code);
  }
}

TEST(DosExecTest, RealProgramRunsWithTheLockReleasedAndReturns) {
  ScratchDirectory scratch;
  Machine machine(ConfigFor(scratch.Path()));
  RecordingFrontend frontend;
  machine.SetFrontend(&frontend);
  std::vector<std::string> hooks;
  machine.dos.Exec().beforeChild = [&](const std::string& path, const std::string&) {
    hooks.push_back("before " + path);
  };
  machine.dos.Exec().afterChild = [&](const std::string& path, int code) {
    hooks.push_back("after " + path + " " + std::to_string(code));
  };
  // The lock has to be held on entry, otherwise its release during the child could not be
  // observed.
  machine.EnterMainFlow();
  DosResult result = Exec(machine.dos, "C:\\bin\\true");
  EXPECT_TRUE(machine.MainFlowHoldsLock());  // taken back once the child has ended
  machine.LeaveMainFlow();
  EXPECT_FALSE(result.carry);
  EXPECT_EQ(ReturnCode(machine.dos), 0);
  // Neither entry says "locked", so the lock was free at both calls.
  EXPECT_EQ(frontend.events, (std::vector<std::string>{"starting", "ended"}));
  // The hooks receive the translated host path: "C:\bin\true" arrives as "/bin/true", and the
  // second hook also gets the exit code.
  EXPECT_EQ(hooks, (std::vector<std::string>{"before /bin/true", "after /bin/true 0"}));
}

TEST(DosExecTest, RelativePathTailWordsAndExitCodeReachTheChild) {
  ScratchDirectory scratch;
  std::filesystem::create_directory(scratch / "sound");
  WriteScript(scratch / "sound/aweutil.com", 3);  // found through its upper-case DOS name
  Machine machine(ConfigFor(scratch.Path()));
  // The tail is as DOS passes it: a leading space, a double space between words and a closing
  // carriage return. The child must see three arguments, with no empty one and no return character
  // in the last.
  DosResult result = Exec(machine.dos, "sound\\AWEUTIL.COM", " /EM:GS /R:0  /C:0\r");
  ASSERT_FALSE(result.carry) << result.ErrorCode();
  EXPECT_EQ(ReturnCode(machine.dos), 3);
  // The child starts in the program's current directory.
  std::string canonical = std::filesystem::canonical(scratch.Path()).string();
  // The path is made canonical because pwd may print the directory with symbolic links resolved.
  EXPECT_EQ(ReadHostFile(scratch / "ran.txt"), "/EM:GS|/R:0|/C:0|" + canonical + "\n");
}

TEST(DosExecTest, CommandInterpreterIsTheUsersShell) {
  ScratchDirectory scratch;
  WriteScript(scratch / "shell.sh", 0);
  const char* saved = std::getenv("SHELL");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  std::string savedShell = saved ? saved : "";
  setenv("SHELL", (scratch / "shell.sh").c_str(), 1);
  Machine machine(ConfigFor(scratch.Path()));
  DosResult result = Exec(machine.dos, "c:\\command.com");
  // The variable is restored before the assertions, since a failing ASSERT leaves the function at
  // once and would carry the changed SHELL into later tests.
  if (saved) {
    setenv("SHELL", savedShell.c_str(), 1);
  } else {
    unsetenv("SHELL");
  }
  ASSERT_FALSE(result.carry) << result.ErrorCode();
  EXPECT_NE(ReadHostFile(scratch / "ran.txt"), "<missing>");
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // The name is kept as a pointer, not copied, so it must outlive the object; the tests pass
  // literals. had_ tells a variable that was unset from one that was set but empty, and the
  // destructor needs that to choose between setenv and unsetenv.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Reads one row of the text screen, 80 cells of two bytes each with the character first: row 1
// starts at byte 160. Trailing spaces are cut. For a blank row the search gives npos, and npos + 1
// wraps to 0, so the result is empty.
std::string TextRow(Machine& machine, int row) {
  const uint8_t* page = machine.memory.At(kTextSegment);
  std::string text;
  for (int x = 0; x < 80; ++x) text += char(page[(row * 80 + x) * 2]);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// With no terminal of its own the program opens one for the shell: the emulator runs the
// user's shell through its -e option, and the screen says where the shell went.
TEST(DosExecTest, CommandInterpreterRunsWhereTheScreenSays) {
  struct Case {
    bool window;
    std::string arguments, notice;
  } cases[] = {
      {false, "|", "The DOS shell runs in the terminal this program was started from."},
      {true, "-e|SHELL|", "The DOS shell runs in a terminal window of its own."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "bin");
    WriteScript(scratch / "bin/x-terminal-emulator", 0);
    WriteScript(scratch / "shell.sh", 0);
    const char* path = std::getenv("PATH");
    ScopedVariable searched("PATH", (scratch / "bin") + ":" + (path ? path : "/bin"));
    ScopedVariable shell("SHELL", scratch / "shell.sh");
    MachineConfig config = ConfigFor(scratch.Path());
    config.dos.shellInTerminalWindow = c.window;
    Machine machine(config);
    machine.video.SetMode(kTextMode);
    DosResult result = Exec(machine.dos, "C:\\COMMAND.COM");
    ASSERT_FALSE(result.carry) << result.ErrorCode();
    std::string arguments = c.arguments;
    if (size_t at = arguments.find("SHELL"); at != std::string::npos) {
      arguments.replace(at, 5, (scratch / "shell.sh"));
    }
    // What the script wrote: its arguments, each ended by "|", then where it ran.
    std::string canonical = std::filesystem::canonical(scratch.Path()).string();
    EXPECT_EQ(ReadHostFile(scratch / "ran.txt"), arguments + canonical + "\n");
    EXPECT_EQ(TextRow(machine, 0), c.notice);
    EXPECT_EQ(TextRow(machine, 1), "Leave it with exit to come back.");
  }
}

TEST(DosExecTest, AMissingTerminalEmulatorMeansNoShell) {
  ScratchDirectory scratch;
  ScopedVariable searched("PATH", (scratch / "empty"));
  MachineConfig config = ConfigFor(scratch.Path());
  config.dos.shellInTerminalWindow = true;
  Machine machine(config);
  DosResult result = Exec(machine.dos, "C:\\COMMAND.COM");
  EXPECT_TRUE(result.carry);
  EXPECT_EQ(result.ErrorCode(), kDosFileNotFound);
  EXPECT_TRUE(machine.dos.NoTerminalProgram());
  // Any other program that is missing is only missing.
  result = Exec(machine.dos, "C:\\NOWHERE.COM");
  EXPECT_TRUE(result.carry);
  EXPECT_FALSE(machine.dos.NoTerminalProgram());
}

// The terminal programs are tried in their order, each found on PATH and run by its absolute
// path with its own way of running one program and waiting for it.
TEST(DosExecTest, TheFirstTerminalProgramFoundOpensTheShellWindow) {
  struct Case {
    std::vector<const char*> installed;
    const char* used;
    const char* arguments;  // before the shell
  } cases[] = {
      {{"kitty", "xterm", "x-terminal-emulator"}, "x-terminal-emulator", "-e|"},
      {{"kitty", "xterm"}, "xterm", "-e|"},
      {{"kitty", "foot", "gnome-terminal"}, "gnome-terminal", "--wait|--|"},
      {{"kitty", "alacritty", "konsole"}, "konsole", "--nofork|-e|"},
      {{"kitty", "foot", "xfce4-terminal"}, "xfce4-terminal", "--disable-server|-x|"},
      {{"kitty", "alacritty", "foot"}, "foot", ""},
      {{"kitty", "alacritty"}, "alacritty", "-e|"},
      {{"kitty"}, "kitty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch / "bin");
    // Each stub says who it is, then its arguments.
    const std::string bin = scratch / "bin";
    for (const char* name : c.installed) {
      std::ofstream(bin + "/" + name) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > ran.txt\n";
      std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
    }
    ScopedVariable searched("PATH", bin);
    ScopedVariable shell("SHELL", "/bin/true");
    MachineConfig config = ConfigFor(scratch.Path());
    config.dos.shellInTerminalWindow = true;
    config.dos.echoToStdout = false;
    Machine machine(config);
    machine.video.SetMode(kTextMode);
    DosResult result = Exec(machine.dos, "C:\\COMMAND.COM");
    ASSERT_FALSE(result.carry) << result.ErrorCode();
    EXPECT_EQ(ReadHostFile(scratch / "ran.txt"),
              bin + "/" + c.used + "|" + c.arguments + "/bin/true|");
  }
}

// A front-end that has work while a child runs is called until the child ends; one that has
// none is asked once and the machine waits.
TEST(DosExecTest, TheFrontendIsCalledWhileTheChildRuns) {
  for (bool busy : {true, false}) {
    SCOPED_TRACE(busy ? "busy" : "idle");
    ScratchDirectory scratch;
    Machine machine(ConfigFor(scratch.Path()));
    // Counts the calls and remembers whether any of them came with the lock held. The return value
    // says whether the front-end wants to be called again.
    struct Waiting : RecordingFrontend {
      bool ChildRunning(Machine& m) override {
        ++calls;
        locked = locked || m.MainFlowHoldsLock();
        // The pause keeps a busy front-end from spinning while the child sleeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return busy;
      }
      bool busy = true;
      bool locked = false;
      int calls = 0;
    } frontend;
    // The member hides the loop variable of the same name inside the struct, so the value is
    // handed over here.
    frontend.busy = busy;
    machine.SetFrontend(&frontend);
    machine.EnterMainFlow();
    DosResult result = Exec(machine.dos, "C:\\bin\\sleep", " 0.3");
    machine.LeaveMainFlow();
    ASSERT_FALSE(result.carry) << result.ErrorCode();
    EXPECT_FALSE(frontend.locked);
    if (busy) {
      // The child sleeps 300 ms and a call takes at least 5 ms, so about 60 calls fit. Asking for
      // more than 5 leaves room for a slow machine.
      EXPECT_GT(frontend.calls, 5);
    } else {
      EXPECT_EQ(frontend.calls, 1);
    }
    EXPECT_EQ(frontend.events, (std::vector<std::string>{"starting", "ended"}));
  }
}

}  // namespace
}  // namespace pc::test
