// An output that appears whole or not at all: a regular file (or a symbolic link to one, or a
// name not yet taken) is replaced through pc::FileReplacement, which writes a temporary file
// beside the final target and renames it over the target only when every byte is out; a device
// or FIFO (/dev/stdout, a pipe) is written to directly. The output may never be the input itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/os/file_replacement.h"
#include "pc/os/host_files.h"

namespace cli {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an uncommitted temporary file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares `path`. Returns 0, or the tool's exit status with a message naming `path`: 2 when
  // it is the file `input` names (by device and inode, whatever the path), 1 when it cannot be
  // written. Leftover temporary files of earlier runs that ended without cleaning up (killed)
  // are removed from beside the target.
  int Open(const std::string& path, const pc::FileIdentity& input, std::string& error);
  bool Open(const std::string& path, std::string& error) {
    return Open(path, pc::FileIdentity{}, error) == 0;
  }
  // A failed write is kept: Ok() turns false at once (so that a long job can stop) and Commit
  // reports it.
  void Write(const void* data, size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Writes at `offset` from the start (for a header whose sizes are known at the end); a pipe
  // cannot go back, and keeps what was written first.
  void WriteAt(uint64_t offset, const void* data, size_t size);
  // Whether WriteAt can go back: false for a pipe or a device.
  bool Seekable() const { return replacement_.Active() || stream_.Seekable(); }
  bool Ok() const { return error_.empty(); }
  // Closes and renames; false with a message when any write, the close or the rename failed.
  bool Commit(std::string& error);

 private:
  void Discard();

  std::string path_;  // as given, for messages
  pc::FileReplacement replacement_;
  pc::HostWriter stream_;  // a device or FIFO, written directly
  std::string error_;
  bool committed_ = false;
};

}  // namespace cli
