// Host files as the command-line tools and the script driver meet them: inputs that may be
// anything a path can name (a directory, a FIFO, a device, a huge file), and outputs that may
// be links, devices or pipes. Failures are values with a message naming the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Which file a path names, through links: the same device and inode is the same file.
struct FileIdentity {
  bool valid = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& path);

// Reads a regular file of at most `maxBytes`, at once: a directory, FIFO, device or socket is
// refused before anything is read (a FIFO never blocks), a larger file before it is read.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                     std::string& error);

enum class OutputKind {
  Missing,    // nothing there yet
  Regular,    // a regular file
  Directory,  // cannot be written
  Stream,     // a FIFO, a character or block device, a socket: written to directly
};
OutputKind KindOf(const std::string& path);

// The path a write through `path` lands on: symbolic links followed to their final target,
// which need not exist yet. False with a message for a loop or an unreadable link.
bool FollowLinks(const std::string& path, std::string& target, std::string& error);

// A file written with plain system calls, so that every failure has its errno.
class HostWriter {
 public:
  HostWriter() = default;
  ~HostWriter();
  HostWriter(const HostWriter&) = delete;
  HostWriter& operator=(const HostWriter&) = delete;

  // `exclusive`: create a new file (never an existing one); otherwise open what is there for
  // writing, without truncating a device.
  bool Open(const std::string& path, bool exclusive, std::string& error);
  bool Write(const void* data, size_t size, std::string& error);
  // At an offset from the start; false (ESPIPE) on a pipe.
  bool WriteAt(uint64_t offset, const void* data, size_t size, std::string& error);
  bool Seekable() const { return seekable_; }
  // Flushes to the disk when `sync` (a regular file about to be renamed into place).
  bool Close(bool sync, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool seekable_ = false;
};

// Renames `from` over `to` in one step; false with the reason.
bool RenameFile(const std::string& from, const std::string& to, std::string& error);
void RemoveFile(const std::string& path);

int ThisProcessId();
// False only when no process of that id exists.
bool ProcessAlive(int pid);

}  // namespace pc
