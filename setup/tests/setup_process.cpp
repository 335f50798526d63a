/*
 * Runs a program in a child process, inside a temporary directory of its own, and turns what it
 * printed into rows that tests can compare. The constructor makes a root with a work directory in
 * it; Start puts the script in the root, runs the child in the work directory and collects its
 * output and exit status. Dumps then cuts that output into screens, and the destructor removes the
 * whole tree.
 */
#include "setup_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace setup::test {

namespace fs = std::filesystem;

namespace {

// The unprivileged user and group of Debian.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Turns UTF-8 into code points, so that one element is one screen column. The first byte tells how
// many follow and how many of its own bits count: E2 95 94 has two more, keeps 2 from E2 and ends
// as 0x2554, the corner ╔.
std::u32string Decode(const std::string& utf8) {
  std::u32string text;
  for (size_t i = 0; i < utf8.size();) {
    auto byte = uint8_t(utf8[i]);
    int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    char32_t point = extra == 0 ? byte : byte & (0x3F >> extra);
    // The bound on i + k keeps a sequence cut off at the end from being read past the string.
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
      point = point << 6 | (utf8[i + k] & 0x3F);
    text.push_back(point);
    i += size_t(extra) + 1;
  }
  return text;
}

}  // namespace

SetupProcess::SetupProcess() {
  static int count = 0;
  // The process id separates test programs running side by side, the counter the objects within
  // one of them.
  root_ = fs::temp_directory_path() /
          ("nw-setup-" + std::to_string(getpid()) + "-" + std::to_string(++count));
  fs::remove_all(root_);
  work_ = root_ / "work";
  fs::create_directories(work_);
  // Another user must be able to reach the script and the work directory.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

SetupProcess::~SetupProcess() {
  // A test may have taken the write right from the directory, and without it the files inside
  // could not be deleted.
  fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add);
  fs::remove_all(root_);
}

ProcessRun SetupProcess::Start(const std::string& program, const std::string& script,
                               const RunOptions& options) {
  // Kept beside the work directory, not in it, so that FilesInWork does not list it.
  fs::path scriptPath = root_ / "script.txt";
  std::ofstream(scriptPath) << script;
  fs::permissions(scriptPath, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);

  std::map<std::string, std::string> variables = options.variables;
  // Assigned, so it replaces a caller's value, while the emplace calls below only fill in what the
  // caller left out. The child gets nothing else from the test's own environment.
  variables["NOTEWRIGHT_DRIVE"] = scriptPath.string();
  variables.emplace("SDL_AUDIODRIVER", "dummy");
  variables.emplace("SDL_VIDEODRIVER", "dummy");
  variables.emplace("JACK_NO_START_SERVER", "1");
  if (const char* path = std::getenv("PATH")) variables.emplace("PATH", path);
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  // Filled only after the strings are complete, because growing their vector could move them and
  // leave these pointers dangling.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  ProcessRun run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return run;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (chdir(work_.c_str()) != 0) _exit(126);
    if (options.noFileGrowth) {
      // Ignored, the signal leaves the failing write to report EFBIG instead of ending the run.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{0, 0};
      getrlimit(RLIMIT_FSIZE, &limit);
      // Only the soft limit drops to zero. It applies to files and not to the pipe, so the output
      // still arrives.
      limit.rlim_cur = 0;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.asOtherUser && geteuid() == 0) {
      // The groups go first: once the user id is given up, the process may no longer change them.
      if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(126);
    }
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  // While the parent held this end open, read would never report the end of the output and the
  // loop would hang.
  close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.output.append(buffer, size_t(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  // Waiting comes after the reading, since a child blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  // An exit status of 126 means the preparation in the child failed, 127 that execve did; -1
  // stands for an end by a signal.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string SetupProcess::ReadFile(const std::string& name) const {
  std::stringstream text;
  // A file that does not exist reads as an empty string, just like an empty one.
  text << std::ifstream(work_ / name, std::ios::binary).rdbuf();
  return text.str();
}

std::vector<std::string> SetupProcess::FilesInWork() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Dump> Dumps(const std::string& output, int count) {
  std::vector<std::string> lines = Lines(output);
  std::vector<Dump> dumps(static_cast<size_t>(count));
  for (int d = 0; d < count; ++d) {
    for (int y = 0; y < kRows; ++y) {
      size_t line = size_t(d * 2 * kRows + y);
      if (line + kRows >= lines.size()) {
        ADD_FAILURE() << "too few dump lines in:\n" << output;
        // Gives up all dumps, so callers check the size before indexing.
        return {};
      }
      dumps[size_t(d)].rows.push_back(Decode(lines[line]));
      dumps[size_t(d)].attributes.push_back(lines[line + kRows]);
    }
  }
  return dumps;
}

}  // namespace setup::test
