// Load and execute: DOS paths to host programs, the error codes of a missing one, the waiting
// parent with the machine lock released.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "pc/tests/test_support.h"

namespace pc::test {
namespace {

DosResult Exec(DosServices& dos, const char* program, const char* tail = "") {
  DosRequest request;
  request.function = 0x4B;
  request.al = 0;
  request.name = program;
  request.commandTail = tail;
  return dos.Call(request);
}

uint16_t ReturnCode(DosServices& dos) {
  DosRequest request;
  request.function = 0x4D;
  return dos.Call(request).ax;
}

// A script that records its arguments and working directory, then exits with `code`.
void WriteScript(const std::string& path, int code) {
  WriteHostFile(path, "#!/bin/sh\nprintf '%s|' \"$@\" > ran.txt\npwd >> ran.txt\nexit " +
                          std::to_string(code) + "\n");
  chmod(path.c_str(), 0755);
}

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

TEST(DosExecTest, MissingProgramsAreRefusedWithTheirCodes) {
  ScratchDirectory scratch;
  WriteHostFile(scratch / "PLAIN.COM", "not executable");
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
  machine.EnterMainFlow();
  DosResult result = Exec(machine.dos, "C:\\bin\\true");
  EXPECT_TRUE(machine.MainFlowHoldsLock());  // taken back once the child has ended
  machine.LeaveMainFlow();
  EXPECT_FALSE(result.carry);
  EXPECT_EQ(ReturnCode(machine.dos), 0);
  EXPECT_EQ(frontend.events, (std::vector<std::string>{"starting", "ended"}));
  EXPECT_EQ(hooks, (std::vector<std::string>{"before /bin/true", "after /bin/true 0"}));
}

TEST(DosExecTest, RelativePathTailWordsAndExitCodeReachTheChild) {
  ScratchDirectory scratch;
  std::filesystem::create_directory(scratch / "sound");
  WriteScript(scratch / "sound/aweutil.com", 3);  // found through its upper-case DOS name
  Machine machine(ConfigFor(scratch.Path()));
  DosResult result = Exec(machine.dos, "sound\\AWEUTIL.COM", " /EM:GS /R:0  /C:0\r");
  ASSERT_FALSE(result.carry) << result.ErrorCode();
  EXPECT_EQ(ReturnCode(machine.dos), 3);
  // The child starts in the program's current directory.
  std::string canonical = std::filesystem::canonical(scratch.Path()).string();
  EXPECT_EQ(ReadHostFile(scratch / "ran.txt"), "/EM:GS|/R:0|/C:0|" + canonical + "\n");
}

TEST(DosExecTest, CommandInterpreterIsTheUsersShell) {
  ScratchDirectory scratch;
  WriteScript(scratch / "shell.sh", 0);
  const char* saved = std::getenv("SHELL");
  std::string savedShell = saved ? saved : "";
  setenv("SHELL", (scratch / "shell.sh").c_str(), 1);
  Machine machine(ConfigFor(scratch.Path()));
  DosResult result = Exec(machine.dos, "c:\\command.com");
  if (saved) {
    setenv("SHELL", savedShell.c_str(), 1);
  } else {
    unsetenv("SHELL");
  }
  ASSERT_FALSE(result.carry) << result.ErrorCode();
  EXPECT_NE(ReadHostFile(scratch / "ran.txt"), "<missing>");
}

}  // namespace
}  // namespace pc::test
