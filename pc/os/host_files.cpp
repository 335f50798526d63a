#include "pc/os/host_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/os/console.h"

namespace pc {
namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// How long a stream's open or write waits at a time before it looks for a signal.
constexpr int kStreamWaitMs = 20;

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return FileIdentity{true, uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                     std::string& error) {
  bytes.clear();
  // O_NONBLOCK: opening a FIFO with no writer would wait for one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + Reason(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = "cannot read " + path + ": " + Reason(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "cannot read " + path + ": " +
            (S_ISDIR(info.st_mode)    ? "it is a directory"
             : S_ISFIFO(info.st_mode) ? "it is a FIFO, not a regular file"
                                      : "it is a device, not a regular file");
    ::close(fd);
    return false;
  }
  if (uint64_t(info.st_size) > maxBytes) {
    error = "cannot read " + path + ": it is too large (" + std::to_string(info.st_size) +
            " bytes; at most " + std::to_string(maxBytes) + ")";
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, 0);
  // Room for what the file holds and one byte more, which shows a file that grew while it was
  // read (past the cap: refused below; within it: read to its end).
  bytes.resize(size_t(info.st_size) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > maxBytes) break;
      bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
    }
    ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + Reason(errno);
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    filled += size_t(got);
  }
  ::close(fd);
  if (filled > maxBytes) {
    error = "cannot read " + path + ": it is too large (more than " + std::to_string(maxBytes) +
            " bytes)";
    bytes.clear();
    return false;
  }
  bytes.resize(filled);
  return true;
}

OutputKind KindOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return OutputKind::Missing;
  if (S_ISREG(info.st_mode)) return OutputKind::Regular;
  if (S_ISDIR(info.st_mode)) return OutputKind::Directory;
  return OutputKind::Stream;
}

HostWriter::~HostWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool HostWriter::Open(const std::string& path, std::string& error) {
  // A FIFO that nobody reads yet would hold a blocking open, and the program with it: a signal
  // only restarts the call. The stream is opened without blocking and waited for a little at a
  // time, so that a signal ends the wait; its writes wait for room the same way.
  for (;;) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ >= 0 || errno != ENXIO) break;
    if (InterruptRequested()) {
      errno = EINTR;
      break;
    }
    ::poll(nullptr, 0, kStreamWaitMs);
  }
  if (fd_ < 0) {
    error = "cannot write " + path + ": " + Reason(errno);
    return false;
  }
  seekable_ = ::lseek(fd_, 0, SEEK_CUR) >= 0;
  return true;
}

bool WriteAll(int fd, const void* data, size_t size, std::string& error) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t done = ::write(fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A pipe whose reader has not caught up.
      if (InterruptRequested()) {
        error = Reason(EINTR);
        return false;
      }
      pollfd room{fd, POLLOUT, 0};
      ::poll(&room, 1, kStreamWaitMs);
      continue;
    }
    if (done < 0) {
      error = Reason(errno);
      return false;
    }
    bytes += done;
    size -= size_t(done);
  }
  return true;
}

bool WriteAllAt(int fd, uint64_t offset, const void* data, size_t size, std::string& error) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t done = ::pwrite(fd, bytes, size, off_t(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      error = Reason(errno);
      return false;
    }
    bytes += done;
    size -= size_t(done);
    offset += uint64_t(done);
  }
  return true;
}

bool HostWriter::Close(std::string& error) {
  bool ok = ::close(fd_) == 0;
  if (!ok) error = Reason(errno);
  fd_ = -1;
  return ok;
}

int ThisProcessId() {
  return int(::getpid());
}

bool ProcessAlive(int pid) {
  return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

}  // namespace pc
