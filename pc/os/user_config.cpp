/*
 * Turns the port settings into text lines and back, and moves that text to and from one file in
 * the configuration directory. A read goes through stat, a size-limited read and the parser, and
 * sorts failures into Missing and Damaged. A write checks the values, makes the directory, and
 * commits the replacement once the whole text is written. Lines the parser does not know travel in
 * `otherLines`, so a caller changing one setting keeps them by writing back the object it read.
 */
#include "pc/os/user_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <sstream>

#include "pc/os/file_replacement.h"
#include "pc/os/host_files.h"

namespace pc {
namespace {

// A few settings and their names: anything larger is not a file this program wrote.
constexpr size_t kMaxPortsFileBytes = 64 * 1024;

std::string PortsPath(const std::string& directory) {
  return directory + "/" + kPortsFileName;
}

// mkdir -p, each missing level private to the user.
int MakeDirectories(const std::string& path) {
  // The search starts after a leading slash: "/a/b" makes "/a", then "/a/b". At the last level
  // `slash` is npos and substr takes the whole path.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also what mkdir says of a plain file at the path, so the kind is checked at the end.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// Bytes are compared unsigned so that those of UTF-8 names, 0x80 and up, pass; a signed char would
// make them negative and below 0x20.
bool PlainText(const std::string& value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

std::string ConfigDirectoryFor(const std::string& xdgConfigHome, const std::string& home) {
  if (!xdgConfigHome.empty() && xdgConfigHome[0] == '/') return xdgConfigHome + "/notewright";
  if (!home.empty() && home[0] == '/') return home + "/.config/notewright";
  return "";
}

bool ParsePortsConfig(const std::string& text, PortsConfig& config) {
  // Filled apart from `config`, so that a refused text leaves the caller's settings untouched.
  PortsConfig read;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // getline takes off the "\n" only; this lets a file with CRLF line ends be read too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    // Checked for lines of unknown names as well, but not for comments, which were skipped above.
    if (equals == std::string::npos || equals == 0 || !PlainText(line)) return false;
    std::string name = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    if (name == "out") {
      read.out = value;
    } else if (name == "in") {
      read.in = value;
    } else if (name == "record-note-offs") {
      read.recordNoteOffs = value;
    } else if (name == "clock" && (value == "on" || value == "off")) {
      read.clockOut = value == "on";
    } else if (name == "sync" && (value == "in" || value == "internal")) {
      read.followClock = value == "in";
    } else {
      // Another setting, or a value of these this version does not know: kept as written.
      read.otherLines.push_back(line);
    }
  }
  config = std::move(read);
  return true;
}

std::string PortsConfigText(const PortsConfig& config) {
  std::string text =
      "# The MIDI ports Notewright's ports window chose; the environment's\n"
      "# NOTEWRIGHT_MIDI_OUT and NOTEWRIGHT_MIDI_IN win over these lines.\n";
  if (!config.out.empty()) text += "out=" + config.out + "\n";
  if (!config.in.empty()) text += "in=" + config.in + "\n";
  if (!config.recordNoteOffs.empty()) text += "record-note-offs=" + config.recordNoteOffs + "\n";
  if (config.clockOut) text += std::string("clock=") + (*config.clockOut ? "on" : "off") + "\n";
  if (config.followClock)
    text += std::string("sync=") + (*config.followClock ? "in" : "internal") + "\n";
  for (const std::string& line : config.otherLines) text += line + "\n";
  return text;
}

ConfigRead ReadPortsConfig(const std::string& directory, PortsConfig& config) {
  config = PortsConfig{};
  if (directory.empty()) return ConfigRead::Missing;
  const std::string path = PortsPath(directory);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // ENOTDIR means that a part of the path is a plain file, so no ports file can be there.
    return errno == ENOENT || errno == ENOTDIR ? ConfigRead::Missing : ConfigRead::Damaged;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadRegularFile(path, kMaxPortsFileBytes, bytes, error)) return ConfigRead::Damaged;
  std::string text(bytes.begin(), bytes.end());
  // Looked for in the whole text, since the parser would skip a zero byte inside a comment line.
  if (text.find('\0') != std::string::npos) return ConfigRead::Damaged;
  return ParsePortsConfig(text, config) ? ConfigRead::Read : ConfigRead::Damaged;
}

int WritePortsConfig(const std::string& directory, const PortsConfig& config) {
  if (directory.empty()) return ENOENT;
  // A newline in a value would start a line of its own in the file. Checked before anything on
  // disk is touched.
  if (!PlainText(config.out) || !PlainText(config.in) || !PlainText(config.recordNoteOffs))
    return EINVAL;
  if (int failure = MakeDirectories(directory)) return failure;
  FileReplacement file;
  if (int failure = file.Begin(PortsPath(directory))) return failure;
  const std::string text = PortsConfigText(config);
  std::string error;
  if (!WriteAll(file.Descriptor(), text.data(), text.size(), error)) {
    // 0 means success to the caller, so a failure that left errno at 0 is given as EIO.
    int failure = errno ? errno : EIO;
    file.Abandon();
    return failure;
  }
  return file.Commit(true);
}

}  // namespace pc
