#include "cli/output_file.h"

#include <filesystem>
#include <random>

#include "pc/os/console.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

std::string Directory(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// The PID of a name TemporaryNameFor made for `file`, or -1.
int WriterOf(const std::string& name, const std::string& file) {
  const std::string prefix = "." + file + ".";
  const std::string suffix = ".part";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix))
    return -1;
  std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  size_t dash = middle.find('-');
  if (dash == std::string::npos || dash == 0 || middle.size() - dash - 1 != 8) return -1;
  for (size_t i = 0; i < middle.size(); ++i) {
    char c = middle[i];
    bool ok = i < dash ? (c >= '0' && c <= '9')
                       : i == dash || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!ok) return -1;
  }
  return std::stoi(middle.substr(0, dash));
}

}  // namespace

std::string TemporaryNameFor(const std::string& target, int pid) {
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%d-%08x", pid, unsigned(random()));
  fs::path path(target);
  // A leading dot keeps the half-written file out of listings; the process id tells a later run
  // whether its writer still lives.
  return (path.parent_path() / ("." + path.filename().string() + "." + suffix + ".part")).string();
}

void RemoveLeftovers(const std::string& target) {
  std::error_code failure;
  const std::string file = fs::path(target).filename().string();
  for (const fs::directory_entry& entry : fs::directory_iterator(Directory(target), failure)) {
    int pid = WriterOf(entry.path().filename().string(), file);
    if (pid > 0 && !pc::ProcessAlive(pid)) pc::RemoveFile(entry.path().string());
  }
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

void OutputFile::Discard() {
  std::string ignored;
  if (writer_.IsOpen()) writer_.Close(false, ignored);
  if (!temporary_.empty()) {
    pc::RemoveFile(temporary_);
    pc::SetInterruptCleanup("");
    temporary_.clear();
  }
}

int OutputFile::Open(const std::string& path, const pc::FileIdentity& input, std::string& error) {
  path_ = path;
  if (input.valid && pc::IdentityOf(path) == input) {
    error = "cannot write " + path + ": it is the soundtrack being read; nothing written";
    return 2;
  }
  // The kernel follows the links to say what is there: /dev/stdout into a pipe is a pipe even
  // though its last link names no file.
  switch (pc::KindOf(path)) {
    case pc::OutputKind::Directory:
      error = "cannot write " + path + ": it is a directory";
      return 1;
    case pc::OutputKind::Stream:
      // Nothing to replace: the bytes go where the device or pipe takes them.
      target_ = path;
      if (!writer_.Open(path, false, error)) {
        // Stopped while it waited for a reader of a FIFO.
        if (pc::InterruptRequested()) {
          error = std::string("stopped by ") + pc::InterruptSignalName() +
                  " while waiting for a reader of " + path + "; nothing written";
          return pc::InterruptExitStatus();
        }
        return 1;
      }
      return 0;
    case pc::OutputKind::Missing:
    case pc::OutputKind::Regular:
      break;
  }
  if (!pc::FollowLinks(path, target_, error)) return 1;
  RemoveLeftovers(target_);
  temporary_ = TemporaryNameFor(target_, pc::ThisProcessId());
  if (!writer_.Open(temporary_, true, error)) {
    error = "cannot write " + path + error.substr(error.find(':'));
    temporary_.clear();
    return 1;
  }
  pc::SetInterruptCleanup(temporary_);
  return 0;
}

void OutputFile::Write(const void* data, size_t size) {
  if (!Ok()) return;
  std::string failure;
  if (!writer_.Write(data, size, failure)) error_ = failure;
}

void OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (!Ok() || !writer_.Seekable()) return;
  std::string failure;
  if (!writer_.WriteAt(offset, data, size, failure)) error_ = failure;
}

bool OutputFile::Commit(std::string& error) {
  std::string failure;
  if (Ok() && !writer_.Close(!temporary_.empty(), failure)) error_ = failure;
  if (Ok() && !temporary_.empty() && !pc::RenameFile(temporary_, target_, failure)) {
    error_ = failure;
  }
  if (!Ok()) {
    error = "cannot write " + path_ + ": " + error_;
    Discard();
    return false;
  }
  if (!temporary_.empty()) pc::SetInterruptCleanup("");
  temporary_.clear();
  committed_ = true;
  return true;
}

}  // namespace cli
