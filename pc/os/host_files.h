// Host files as the command-line tools and the script driver meet them: inputs that may be
// anything a path can name (a directory, a FIFO, a device, a huge file), and outputs that are
// devices or pipes (a file is replaced whole through pc/os/file_replacement.h). Failures are
// values with a message naming the path.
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

// Every byte to the open file `fd`, waiting for room in a pipe a little at a time so that a
// signal ends the wait; false with the reason.
bool WriteAll(int fd, const void* data, size_t size, std::string& error);
// The same at an offset from the start; false (ESPIPE) on a pipe.
bool WriteAllAt(int fd, uint64_t offset, const void* data, size_t size, std::string& error);

// A device, FIFO or socket that a path names, written as it is: the bytes go where it takes
// them. A FIFO nobody reads yet is waited for a little at a time, so that a signal ends the
// wait. (A regular file is replaced whole through FileReplacement instead.)
class HostWriter {
 public:
  HostWriter() = default;
  ~HostWriter();
  HostWriter(const HostWriter&) = delete;
  HostWriter& operator=(const HostWriter&) = delete;

  bool Open(const std::string& path, std::string& error);
  bool Write(const void* data, size_t size, std::string& error) {
    return WriteAll(fd_, data, size, error);
  }
  // At an offset from the start; false (ESPIPE) on a pipe.
  bool WriteAt(uint64_t offset, const void* data, size_t size, std::string& error) {
    return WriteAllAt(fd_, offset, data, size, error);
  }
  bool Seekable() const { return seekable_; }
  bool Close(std::string& error);
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool seekable_ = false;
};

int ThisProcessId();
// False only when no process of that id exists.
bool ProcessAlive(int pid);

}  // namespace pc
