// A file replaced whole or not at all: the new contents go to a hidden temporary file beside it,
// which is renamed over it once every byte is out, so that a reader, a crash or a full disk never
// meets half a file. The one way the program replaces a file: the editor's saves (through DOS)
// and the command-line tools' outputs.
//
// - A symbolic link is written through: the temporary file goes beside the link's final target
//   (in another directory too), the target is replaced and the link stays a link.
// - A hard link is a name of its own: the rename gives the name written the new file, and the
//   file's other names keep the old contents.
// - The temporary name ".NAME.PID-XXXXXXXX.part" keeps within the directory's limit on a name's
//   length: for a long NAME it holds only NAME's beginning. The file's own name is never cut.
// - A writer that was killed leaves its temporary file behind. The next replacement beside the
//   same file removes those whose process has ended, and RemoveDeadTemporaries clears a whole
//   directory of them.
// Failures are errno values, which each caller turns into its own words (a DOS error code, a
// message naming the path).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // not committed: the temporary file is removed, the file stays as it was
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Prepares to replace the file `path` names, through its symbolic links; it need not exist
  // yet, and when it does it must be a regular file (EISDIR for a directory, EINVAL for a
  // device, FIFO or socket). Creates the temporary file with the replaced file's permissions,
  // or `newFileMode` (less the umask) for a new one. 0, or the errno.
  int Begin(const std::string& path, unsigned newFileMode = 0666);
  bool Active() const { return fd_ >= 0; }
  // The temporary file, open for writing until Commit or Abandon.
  int Descriptor() const { return fd_; }
  const std::string& Target() const { return target_; }        // the path that is replaced
  const std::string& Temporary() const { return temporary_; }  // the temporary file's path
  // Closes the temporary file and renames it over the target; with `sync` the bytes are on the
  // disk before the rename and the directory entry after it. 0, or the errno: then the
  // temporary file is gone and the target is as it was.
  int Commit(bool sync);
  // Closes and removes the temporary file; the target stays as it was.
  void Abandon();

 private:
  void Reset();

  int directoryFd_ = -1;  // the target's directory: names in it are used relative to it
  int fd_ = -1;
  std::string target_;
  std::string targetName_;
  std::string temporary_;
  std::string temporaryName_;
};

// The temporary name a replacement of the file named `fileName` (no directory) by process `pid`
// writes under, with `nonce` as the X digits: at most `nameMax` bytes long.
std::string TemporaryNameFor(const std::string& fileName, int pid, uint32_t nonce, long nameMax);
// The process that made the temporary name `name` in a directory whose limit is `nameMax`, or -1
// when it is no such name. With `fileName` only names made for that file count.
int TemporaryNameWriter(const std::string& name, long nameMax, const std::string& fileName = "");

// Removes the temporary files in `directory` whose writing process has ended: every one, or
// with `fileName` only those made for it.
void RemoveDeadTemporaries(const std::string& directory, const std::string& fileName = "");

}  // namespace pc
