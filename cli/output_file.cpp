#include "cli/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace cli {
namespace {

std::string TemporaryNameFor(const std::string& path) {
  std::random_device random;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
  std::filesystem::path target(path);
  // A leading dot keeps the half-written file out of listings.
  return (target.parent_path() / ("." + target.filename().string() + "." + suffix + ".part"))
      .string();
}

}  // namespace

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

void OutputFile::Discard() {
  if (stream_.is_open()) stream_.close();
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    temporary_.clear();
  }
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (std::filesystem::is_directory(path)) {
    error = "cannot write " + path + ": it is a directory";
    return false;
  }
  temporary_ = TemporaryNameFor(path);
  stream_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!stream_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    temporary_.clear();
    return false;
  }
  return true;
}

void OutputFile::Write(const void* data, size_t size) {
  stream_.write(static_cast<const char*>(data), std::streamsize(size));
}

void OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  std::streampos end = stream_.tellp();
  stream_.seekp(std::streamoff(offset));
  Write(data, size);
  stream_.seekp(end);
}

bool OutputFile::Commit(std::string& error) {
  stream_.flush();
  bool written = bool(stream_);
  stream_.close();
  if (!written || stream_.fail()) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  std::error_code failure;
  std::filesystem::rename(temporary_, path_, failure);
  if (failure) {
    error = "cannot write " + path_ + ": " + failure.message();
    Discard();
    return false;
  }
  temporary_.clear();
  committed_ = true;
  return true;
}

}  // namespace cli
