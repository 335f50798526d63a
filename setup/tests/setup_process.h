// Runs the setup program as a real process through the script driver, in a directory of its own.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace setup::test {

struct ProcessRun {
  int status = -1;
  std::string output;  // standard output and error: the dumps, then the farewell
};

struct RunOptions {
  std::map<std::string, std::string> variables;
  // Runs without the right to write into the work directory even when the tests run as root.
  bool asOtherUser = false;
  // Files may not grow at all: every write to a file fails as on a full disk.
  bool noFileGrowth = false;
};

class SetupProcess {
 public:
  SetupProcess();
  ~SetupProcess();

  // The directory the setup runs in.
  const std::filesystem::path& Work() const { return work_; }
  ProcessRun Start(const std::string& program, const std::string& script,
                   const RunOptions& options = {});

  std::string ReadFile(const std::string& name) const;
  std::vector<std::string> FilesInWork() const;

 private:
  std::filesystem::path root_, work_;
};

// The lines of `output`, without their line feeds.
std::vector<std::string> Lines(const std::string& output);

inline constexpr int kRows = 25;

// One dump of the text page: the screen's rows as code points, and the attribute rows.
struct Dump {
  std::vector<std::u32string> rows;
  std::vector<std::string> attributes;

  std::u32string Text(int x, int y, size_t length) const { return rows.at(y).substr(x, length); }
  int Attribute(int x, int y) const {
    return std::stoi(attributes.at(y).substr(size_t(x) * 2, 2), nullptr, 16);
  }
};

// The script's dumps, taken as pairs of "screen" and "attrs" from the start of the output.
std::vector<Dump> Dumps(const std::string& output, int count);

}  // namespace setup::test
