/*
 * Runs the editor as a child process on a script and collects its results for tests. An
 * EditorDrive owns a temporary directory that lasts across its runs, so a file one run saves there
 * can be loaded by the next. Run writes the script, builds the environment, has RunEditorProcess
 * start the program and wait, then reads the dumps and standard output into a DriveResult.
 * DumpRows and Screens cut those dumps into rows by line count, which works as long as the
 * script's dump order is known.
 */
#include "editor/tests/drive_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "editor/tests/screen_reference.h"

namespace editor::testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error, so a run that wrote no dumps
// shows up as empty dumps.
std::string Slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// Blank lines inside the dumps stay as entries, which the fixed line counts of DumpRows and
// Screens rely on; a final newline adds no extra entry.
std::vector<std::string> DriveResult::Lines() const {
  std::vector<std::string> lines;
  std::stringstream text(dumps);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The process id keeps test processes running side by side apart, and the counter separates drives
// within one process: the second drive of process 4711 gets nw-drive-4711-2. Anything left under
// that name by an earlier process with the same id is cleared first.
EditorDrive::EditorDrive() {
  static int count = 0;
  directory_ = fs::temp_directory_path() /
               ("nw-drive-" + std::to_string(getpid()) + "-" + std::to_string(++count));
  fs::remove_all(directory_);
  fs::create_directories(directory_);
}

// The error_code overloads keep a failed removal from throwing out of the destructor, which would
// end the test program. The state and config directories are siblings of directory_, so they need
// removals of their own.
EditorDrive::~EditorDrive() {
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
  fs::remove_all(directory_.string() + ".state", ignored);
  fs::remove_all(directory_.string() + ".config", ignored);
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// later Run starts the editor.
void EditorDrive::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(directory_ / name, std::ios::binary) << bytes;
}

std::string EditorDrive::ReadFile(const std::string& name) const {
  return Slurp(directory_ / name);
}

int RunEditorProcess(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment, const fs::path& directory,
                     const fs::path& outputPath) {
  std::vector<std::string> words{NOTEWRIGHT_EDITOR};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> variables = environment;
  // argv and envp point into the strings of words and variables, so both vectors must be complete
  // before the pointers are taken and must outlive the spawn.
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : variables) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // File actions run in the order they were added: the output file is opened before the directory
  // changes, so a relative outputPath still refers to the caller's directory. Standard error is
  // not redirected.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = 0;
  // posix_spawn returns the error number itself, so zero means started.
  const bool started =
      posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return -1;
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

DriveResult EditorDrive::Run(const std::string& script, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& variables) const {
  // The run's own files live beside the directory, so that a file list in it sees only what the
  // test put there.
  fs::path base = directory_.string() + ".run";
  fs::path scriptPath = base.string() + ".script";
  fs::path dumpPath = base.string() + ".dumps";
  fs::path outputPath = base.string() + ".stdout";
  std::ofstream(scriptPath) << script;

  // Assignment makes the two drive variables override the caller's, while emplace leaves an entry
  // that is already there: a test passing its own SDL_VIDEODRIVER keeps it. Of the parent's
  // environment, PATH and HOME are the parts passed on.
  std::map<std::string, std::string> all = variables;
  all["NOTEWRIGHT_DRIVE"] = scriptPath.string();
  all["NOTEWRIGHT_DRIVE_OUT"] = dumpPath.string();
  all.emplace("SDL_AUDIODRIVER", "dummy");
  all.emplace("SDL_VIDEODRIVER", "dummy");
  if (const char* path = std::getenv("PATH")) all.emplace("PATH", path);
  if (const char* home = std::getenv("HOME")) all.emplace("HOME", home);
  // The journal of each drive's runs stays beside its directory, never in the user's home.
  all.emplace("XDG_STATE_HOME", directory_.string() + ".state");
  // So does the ports window's choice: a user's own never reaches a test.
  all.emplace("XDG_CONFIG_HOME", directory_.string() + ".config");
  std::vector<std::string> environment;
  for (const auto& [name, value] : all) environment.push_back(name + "=" + value);

  DriveResult result;
  result.status = RunEditorProcess(arguments, environment, directory_, outputPath);
  result.dumps = Slurp(dumpPath);
  result.output = Slurp(outputPath);
  std::error_code ignored;
  fs::remove(scriptPath, ignored);
  fs::remove(dumpPath, ignored);
  fs::remove(outputPath, ignored);
  return result;
}

// Returns fewer rows when the dumps end early, and none when first lies past the end, so callers
// should check the size before indexing.
std::vector<std::string> DumpRows(const DriveResult& result, size_t first, int rows) {
  std::vector<std::string> lines = result.Lines();
  std::vector<std::string> out;
  for (size_t i = first; i < lines.size() && out.size() < size_t(rows); ++i)
    out.push_back(lines[i]);
  return out;
}

// Columns are counted in glyphs, not bytes, since a box-drawing character takes three bytes in
// UTF-8. A row or column out of range throws through at().
std::string Screen::Text(int y, int from, int count) const {
  std::vector<std::string> glyphs = Glyphs(rows.at(y));
  std::string text;
  for (int x = from; x < from + count; ++x) text += glyphs.at(x);
  return text;
}

std::string Screen::Attributes(int y, int from, int count) const {
  // Each column takes two hex digits: from 3 and count 2 read the four characters starting at
  // offset 6.
  return attributes.at(y).substr(size_t(from) * 2, size_t(count) * 2);
}

std::vector<Screen> Screens(const DriveResult& result) {
  std::vector<std::string> lines = result.Lines();
  std::vector<Screen> screens;
  // Each pair is 50 glyph rows followed by 50 attribute rows. A remainder under 100 lines is
  // dropped: 201 lines give two screens and leave out the closing line. Any other dump in between
  // would shift every screen after it.
  for (size_t first = 0; first + 100 <= lines.size(); first += 100) {
    Screen screen;
    screen.rows.assign(lines.begin() + long(first), lines.begin() + long(first) + 50);
    screen.attributes.assign(lines.begin() + long(first) + 50, lines.begin() + long(first) + 100);
    screens.push_back(std::move(screen));
  }
  return screens;
}

}  // namespace editor::testing
