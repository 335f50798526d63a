#include "pc/os/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include "pc/os/host_files.h"

namespace pc {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit
constexpr const char* kSuffix = ".part";
constexpr size_t kSuffixLength = 5;
constexpr size_t kNonceDigits = 8;
constexpr size_t kMaxPidDigits = 10;
// The name around the file's: the leading dot, the dot before the process id, the id at its
// longest, the dash, the nonce and the suffix. Reserving the longest id keeps the cut the same
// for every writer, so that each finds the others' leftovers.
constexpr size_t kFixedLength = 1 + 1 + kMaxPidDigits + 1 + kNonceDigits + kSuffixLength;
constexpr int kCreateAttempts = 100;

// The part of `fileName` a temporary name holds: all of it when the name fits the directory's
// limit, else its beginning, cut before a UTF-8 sequence so that a listing still shows letters.
std::string StemFor(const std::string& fileName, long nameMax) {
  long room = nameMax - long(kFixedLength);
  if (room < 0) room = 0;
  if (fileName.size() <= size_t(room)) return fileName;
  size_t cut = size_t(room);
  while (cut > 0 && (uint8_t(fileName[cut]) & 0xC0) == 0x80) --cut;
  return fileName.substr(0, cut);
}

long NameMaxOf(int directoryFd) {
  long limit = fpathconf(directoryFd, _PC_NAME_MAX);
  return limit > 0 ? limit : NAME_MAX;
}

// Reading the directory needs read permission; one that only lets us in and write is still
// written through a descriptor that cannot read it.
int OpenDirectory(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

void RemoveDeadTemporariesAt(int directoryFd, const std::string& fileName, long nameMax) {
  int listFd = openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* listing = fdopendir(listFd);
  if (!listing) {
    close(listFd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_type == DT_DIR) continue;
    int pid = TemporaryNameWriter(entry->d_name, nameMax, fileName);
    if (pid > 0 && !ProcessAlive(pid)) unlinkat(directoryFd, entry->d_name, 0);
  }
  closedir(listing);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsNonceDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f');
}

// The path `path` leads to through its symbolic links; the last need not exist. 0 or the errno
// (ELOOP for a loop).
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    char buffer[PATH_MAX];
    ssize_t length = readlink(target.c_str(), buffer, sizeof buffer - 1);
    if (length < 0) return errno;
    std::string next(buffer, size_t(length));
    if (next.empty() || next[0] != '/') {
      // A relative link is relative to the directory that holds it.
      size_t slash = target.rfind('/');
      next = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + next;
    }
    target = next;
  }
  return ELOOP;
}

}  // namespace

std::string TemporaryNameFor(const std::string& fileName, int pid, uint32_t nonce, long nameMax) {
  char tail[32];
  std::snprintf(tail, sizeof tail, ".%d-%08x%s", pid, unsigned(nonce), kSuffix);
  // A leading dot keeps the half-written file out of listings (and out of the DOS directory
  // search); the process id tells a later writer whether this one still lives.
  return "." + StemFor(fileName, nameMax) + tail;
}

int TemporaryNameWriter(const std::string& name, long nameMax, const std::string& fileName) {
  // Read from the end: the stem may hold dots, dashes and digits of its own.
  const size_t minimum = 1 + 1 + 1 + 1 + kNonceDigits + kSuffixLength;
  if (name.size() < minimum || name[0] != '.') return -1;
  if (name.compare(name.size() - kSuffixLength, kSuffixLength, kSuffix) != 0) return -1;
  size_t dash = name.size() - kSuffixLength - kNonceDigits - 1;
  for (size_t i = dash + 1; i < dash + 1 + kNonceDigits; ++i) {
    if (!IsNonceDigit(name[i])) return -1;
  }
  if (name[dash] != '-') return -1;
  size_t first = dash;
  while (first > 0 && IsDigit(name[first - 1])) --first;
  size_t digits = dash - first;
  if (digits == 0 || digits > kMaxPidDigits || first < 2 || name[first - 1] != '.') return -1;
  if (!fileName.empty() && name.substr(1, first - 2) != StemFor(fileName, nameMax)) return -1;
  long long pid = std::stoll(name.substr(first, digits));
  return pid > 0 && pid <= INT_MAX ? int(pid) : -1;
}

void RemoveDeadTemporaries(const std::string& directory, const std::string& fileName) {
  int directoryFd = OpenDirectory(directory);
  if (directoryFd < 0) return;
  RemoveDeadTemporariesAt(directoryFd, fileName, NameMaxOf(directoryFd));
  close(directoryFd);
}

FileReplacement::~FileReplacement() {
  Abandon();
}

void FileReplacement::Reset() {
  if (fd_ >= 0) close(fd_);
  if (directoryFd_ >= 0) close(directoryFd_);
  fd_ = -1;
  directoryFd_ = -1;
  target_.clear();
  targetName_.clear();
  temporary_.clear();
  temporaryName_.clear();
}

int FileReplacement::Begin(const std::string& path, unsigned newFileMode) {
  Abandon();
  std::string target;
  if (int failure = FollowLinks(path, target)) return failure;
  size_t slash = target.rfind('/');
  std::string directory = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : target.substr(0, slash);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return EISDIR;  // "out/": only a directory can be meant

  // Every name below is used relative to the directory, so that the temporary name, longer than
  // the target's, never makes a path too long that the target's is not.
  directoryFd_ = OpenDirectory(directory);
  if (directoryFd_ < 0) return errno;
  struct stat old {};
  bool replacing = fstatat(directoryFd_, name.c_str(), &old, 0) == 0;
  int failure = replacing || errno == ENOENT ? 0 : errno;
  if (replacing && S_ISDIR(old.st_mode)) failure = EISDIR;
  // A device reached through a link must not be replaced by a file (as root, /dev/null could be).
  if (replacing && !S_ISDIR(old.st_mode) && !S_ISREG(old.st_mode)) failure = EINVAL;
  if (failure != 0) {
    Reset();
    return failure;
  }
  long nameMax = NameMaxOf(directoryFd_);
  RemoveDeadTemporariesAt(directoryFd_, name, nameMax);

  std::random_device random;
  for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
    temporaryName_ = TemporaryNameFor(name, ThisProcessId(), uint32_t(random()), nameMax);
    // A replacement is made private first and given the old file's permissions once it is ours,
    // so that it is never readable by more than the file it replaces.
    fd_ = openat(directoryFd_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 replacing ? 0600 : mode_t(newFileMode));
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    failure = errno;
    temporaryName_.clear();
    Reset();
    return failure;
  }
  if (replacing) fchmod(fd_, old.st_mode & 07777);
  target_ = target;
  targetName_ = name;
  temporary_ = (directory == "/" ? "" : directory) + "/" + temporaryName_;
  return 0;
}

int FileReplacement::Commit(bool sync) {
  if (fd_ < 0) return EBADF;
  int failure = 0;
  if (sync && fsync(fd_) != 0) failure = errno;
  if (close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  if (failure == 0 &&
      renameat(directoryFd_, temporaryName_.c_str(), directoryFd_, targetName_.c_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    unlinkat(directoryFd_, temporaryName_.c_str(), 0);
  } else if (sync) {
    fsync(directoryFd_);  // best effort: the file itself is on the disk already
  }
  temporaryName_.clear();
  Reset();
  return failure;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporaryName_.empty()) unlinkat(directoryFd_, temporaryName_.c_str(), 0);
  temporaryName_.clear();
  Reset();
}

}  // namespace pc
