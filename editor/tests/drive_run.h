// Runs the editor program as a user meets it, through the script driver, in a directory of its
// own, and hands back what it dumped, printed and left behind.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace editor::testing {

struct DriveResult {
  int status = -1;     // exit status; -1 when the program did not exit normally
  std::string dumps;   // everything the script's dump commands wrote
  std::string output;  // standard output: the DOS prints (start-up lines, the farewell)
  std::vector<std::string> Lines() const;  // the dumps, one entry per line
};

// Runs the built editor with `arguments` and exactly `environment` ("NAME=value" words) in
// `directory`, its standard output into `outputPath`, and waits for it. Returns its exit
// status: -1 when it did not exit normally or could not start (a test failure).
int RunEditorProcess(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment,
                     const std::filesystem::path& directory,
                     const std::filesystem::path& outputPath);

class EditorDrive {
 public:
  EditorDrive();
  ~EditorDrive();
  EditorDrive(const EditorDrive&) = delete;
  EditorDrive& operator=(const EditorDrive&) = delete;

  // The current directory of the runs: soundtracks to load go here, saved ones appear here.
  const std::filesystem::path& Directory() const { return directory_; }
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;

  // Runs the editor with `arguments` (by default the MPU-401 path at 0x330, which needs no card
  // utility) and the script's lines.
  DriveResult Run(const std::string& script,
                  const std::vector<std::string>& arguments = {"/MIDI330"},
                  const std::map<std::string, std::string>& variables = {}) const;

 private:
  std::filesystem::path directory_;
};

// The 50 rows of the `screen` (UTF-8 glyphs) or `attrs` (hex) dump that starts at line `first`
// of the dumps.
std::vector<std::string> DumpRows(const DriveResult& result, size_t first, int rows = 50);

// One look at the screen: a `screen` dump and the `attrs` dump after it.
struct Screen {
  std::vector<std::string> rows;        // UTF-8 glyph rows
  std::vector<std::string> attributes;  // hex rows
  // Columns from .. from + count - 1 of row y: glyphs, or attributes as hex pairs.
  std::string Text(int y, int from, int count) const;
  std::string Attributes(int y, int from, int count) const;
  bool operator==(const Screen&) const = default;
};

// Every `screen` + `attrs` pair of a run whose dumps are only such pairs (and the closing line).
std::vector<Screen> Screens(const DriveResult& result);

}  // namespace editor::testing
