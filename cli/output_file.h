// An output that appears whole or not at all: written under a temporary name in the target's
// directory and renamed over the target only when every byte is out.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace cli {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an uncommitted file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with a message naming `path` when the temporary file cannot be created.
  bool Open(const std::string& path, std::string& error);
  void Write(const void* data, size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Writes at `offset` from the start (for a header whose sizes are known at the end).
  void WriteAt(uint64_t offset, const void* data, size_t size);
  // Flushes, closes and renames; false with a message when any write or the rename failed.
  bool Commit(std::string& error);

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  std::ofstream stream_;
  bool committed_ = false;
};

}  // namespace cli
