#include "pc/state/state_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "pc/os/file_replacement.h"

namespace pc {

namespace {

constexpr const char* kJournalSuffix = ".journal";
constexpr const char* kLockSuffix = ".lock";
// The temporary name of a journal rewrite in earlier builds.
constexpr const char* kRewriteSuffix = ".journal.new";
constexpr const char* kDamagedPrefix = "damaged-";
// Nothing of ours is ever larger: a journal is compacted long before.
constexpr off_t kMaxReadBytes = 256 << 20;

StateProblem ProblemOf(int error) {
  switch (error) {
    case ENOSPC:
      return StateProblem::DiskFull;
    case EDQUOT:
      return StateProblem::QuotaFull;
    case EFBIG:
      return StateProblem::SizeLimit;
    case EROFS:
      return StateProblem::ReadOnly;
    case EACCES:
    case EPERM:
      return StateProblem::NoPermission;
    case ENOTDIR:
    case EEXIST:
      return StateProblem::NotDirectory;
    case ENOENT:  // a directory that cannot be made where it is named (under /proc, say)
      return StateProblem::NoDirectory;
    default:
      return StateProblem::DiskError;
  }
}

// 0, or the error that stopped it.
int MakeDirectories(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as failure as well, since retrying a write that makes no progress could loop
    // forever.
    if (written <= 0) return false;
    bytes += written;
    count -= size_t(written);
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Swaps the suffix: "run-7-90-1.journal" gives "run-7-90-1.lock". The argument must end in the
// journal suffix, because its length is subtracted unchecked.
std::string LockPathOf(const std::string& journal) {
  return journal.substr(0, journal.size() - std::string(kJournalSuffix).size()) + kLockSuffix;
}

// Replaces `path` by `bytes` whole, through the one writer of whole files, with the bytes on the
// disk before the rename. 0, or the error that stopped it (`path` is then untouched). The state
// directory is the program's own: a symbolic link in it is refused, never written through.
int WriteAtomically(const std::string& path, const uint8_t* bytes, size_t count) {
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return ELOOP;
  FileReplacement replacement;
  if (int error = replacement.Begin(path, 0600)) return error;
  errno = 0;
  if (!WriteAll(replacement.Descriptor(), bytes, count)) {
    int error = errno ? errno : EIO;
    replacement.Abandon();
    return error;
  }
  return replacement.Commit(true);
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

}  // namespace

std::string StateDirectoryFor(const std::string& xdgStateHome, const std::string& home) {
  // XDG directories count only when they are absolute paths.
  if (!xdgStateHome.empty() && xdgStateHome[0] == '/') return xdgStateHome + "/notewright";
  // A relative XDG value such as "state" falls through to here. If `home` is not absolute either,
  // the empty result makes Open fail.
  if (!home.empty() && home[0] == '/') return home + "/.local/state/notewright";
  return "";
}

// The thread is joined before its descriptor is closed. Files stay in the directory: closing the
// descriptors drops the locks, which leaves an unfinished journal claimable by a later run.
StateStore::~StateStore() {
  StopSync();
  if (journalFd_ >= 0) close(journalFd_);
  if (lockFd_ >= 0) close(lockFd_);
  for (const Claim& claim : claims_) close(claim.lockFd);
}

bool StateStore::Open(const std::string& directory) {
  directory_.clear();
  if (directory.empty()) {
    problem_ = StateProblem::NoDirectory;
    return false;
  }
  if (int error = MakeDirectories(directory)) {
    problem_ = ProblemOf(error);
    return false;
  }
  directory_ = directory;
  return true;
}

void StateStore::Fail(int error) {
  problem_ = ProblemOf(error);
}

bool StateStore::BeginJournal(bool syncInBackground) {
  if (!Available() || journalFd_ >= 0) return false;
  // The process and a count make the name unique; the lock makes it ours.
  static int runs = 0;
  std::string base = directory_ + "/run-" + std::to_string(getpid()) + "-" +
                     std::to_string(std::time(nullptr)) + "-" + std::to_string(++runs);
  std::string lockPath = base + kLockSuffix;
  lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    Fail(errno);
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  journalPath_ = base + kJournalSuffix;
  journalFd_ =
      open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (journalFd_ < 0) {
    Fail(errno);
    close(lockFd_);
    unlink(lockPath.c_str());
    lockFd_ = -1;
    return false;
  }
  journalBytes_ = 0;
  waiting_.clear();
  appending_ = true;
  problem_ = StateProblem::None;
  if (syncInBackground) {
    stopSync_ = false;
    syncer_ = std::thread([this] { SyncLoop(); });
  }
  return true;
}

bool StateStore::Append(const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> guard(writeMutex_);
  if (journalFd_ < 0 || !appending_) return false;
  bool ok = WriteWaiting(bytes, count);
  unsynced_ = true;
  return ok;
}

bool StateStore::WriteWaiting(const uint8_t* bytes, size_t count) {
  // One write at a time, the waiting bytes first, so that the file always ends on a whole
  // append: a write that fails half-way is cut back off.
  auto write = [this](const uint8_t* from, size_t length) {
    if (length == 0) return true;
    if (WriteAll(journalFd_, from, length)) {
      journalBytes_ += length;
      return true;
    }
    Fail(errno ? errno : EIO);
    // A file that cannot be cut back ends in a torn record: appends after it would never be
    // read, so only a replacement helps now.
    if (ftruncate(journalFd_, off_t(journalBytes_.load())) != 0) {
      appending_ = false;
      waiting_.clear();
    }
    return false;
  };
  if (!waiting_.empty()) {
    if (!write(waiting_.data(), waiting_.size())) {
      if (appending_) waiting_.insert(waiting_.end(), bytes, bytes + count);
      return false;
    }
    waiting_.clear();
  }
  if (!write(bytes, count)) {
    if (appending_) waiting_.assign(bytes, bytes + count);
    return false;
  }
  return true;
}

bool StateStore::Replace(const std::vector<uint8_t>& bytes) {
  if (journalFd_ < 0) return false;
  if (int error = WriteAtomically(journalPath_, bytes.data(), bytes.size())) {
    Fail(error);
    return false;
  }
  // The old file is gone from the directory; appends go to the new one.
  int fd = open(journalPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  std::lock_guard<std::mutex> syncGuard(syncMutex_);
  std::lock_guard<std::mutex> writeGuard(writeMutex_);
  if (fd < 0) {
    Fail(errno);
    appending_ = false;
    waiting_.clear();
    return false;
  }
  close(journalFd_);
  journalFd_ = fd;
  journalBytes_ = bytes.size();
  waiting_.clear();
  appending_ = true;
  problem_ = StateProblem::None;
  return true;
}

void StateStore::StopAppending() {
  std::lock_guard<std::mutex> guard(writeMutex_);
  appending_ = false;
  waiting_.clear();
}

bool StateStore::Whole() {
  std::lock_guard<std::mutex> guard(writeMutex_);
  return waiting_.empty() && appending_ && problem_ == StateProblem::None;
}

void StateStore::SyncLoop() {
  std::unique_lock<std::mutex> lock(syncMutex_);
  while (!stopSync_) {
    syncWake_.wait_for(lock, std::chrono::milliseconds(500));
    if (journalFd_ < 0) continue;
    {
      // Bytes the disk refused are tried again, whether or not the editor acts.
      std::lock_guard<std::mutex> guard(writeMutex_);
      if (!waiting_.empty() && appending_ && WriteWaiting(nullptr, 0)) unsynced_ = true;
    }
    if (unsynced_.exchange(false) && fdatasync(journalFd_) != 0) {
      int error = errno;
      // What the disk said it wrote may not be there: only a replacement is sure again.
      std::lock_guard<std::mutex> guard(writeMutex_);
      Fail(error);
      appending_ = false;
      waiting_.clear();
    }
  }
}

void StateStore::StopSync() {
  // Not joinable means never started or already joined, so EndJournal and the destructor can both
  // call this.
  if (!syncer_.joinable()) return;
  {
    // The mutex is released before the join, since the thread must take it again to leave its
    // wait.
    std::lock_guard<std::mutex> guard(syncMutex_);
    stopSync_ = true;
  }
  syncWake_.notify_all();
  syncer_.join();
}

void StateStore::EndJournal(bool keep) {
  StopSync();
  if (journalFd_ < 0) return;
  if (keep) fdatasync(journalFd_);
  close(journalFd_);
  journalFd_ = -1;
  std::string lockPath = LockPathOf(journalPath_);
  if (!keep) unlink(journalPath_.c_str());
  // The lock file goes too: a journal without one is a journal of an ended run.
  unlink(lockPath.c_str());
  close(lockFd_);
  lockFd_ = -1;
}

std::vector<std::string> StateStore::ClaimEndedJournals() {
  std::vector<std::pair<time_t, std::string>> found;
  if (!Available()) return {};
  DIR* dir = opendir(directory_.c_str());
  if (!dir) return {};
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!EndsWith(name, kJournalSuffix) || StartsWith(name, kDamagedPrefix)) continue;
    std::string path = directory_ + "/" + name;
    if (path == journalPath_) continue;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    found.emplace_back(info.st_mtime, path);
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });

  std::vector<std::string> claimed;
  for (const auto& [time, path] : found) {
    std::string lockPath = LockPathOf(path);
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);  // a running editor's
      continue;
    }
    claims_.push_back({path, fd});
    claimed.push_back(path);
  }
  return claimed;
}

// On false `bytes` is untouched. On true it holds what could be read, which is shorter than the
// measured size if reading stopped early.
bool StateStore::ReadFile(const std::string& path, std::vector<uint8_t>& bytes) const {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  // The open descriptor is examined rather than the path, so the checks apply to the very file
  // being read. Exactly 256 MiB still passes.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxReadBytes) {
    close(fd);
    return false;
  }
  bytes.resize(size_t(info.st_size));
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += size_t(got);
  }
  close(fd);
  bytes.resize(filled);
  return true;
}

// A path that is not claimed is ignored. Files are unlinked while the lock is still held, and the
// return follows erase because erase invalidates the iterator.
void StateStore::ReleaseClaim(const std::string& path, bool remove) {
  for (auto claim = claims_.begin(); claim != claims_.end(); ++claim) {
    if (claim->path != path) continue;
    if (remove) {
      unlink(path.c_str());
      unlink(LockPathOf(path).c_str());
    }
    close(claim->lockFd);
    claims_.erase(claim);
    return;
  }
}

void StateStore::RemoveLeftovers() {
  if (!Available()) return;
  // A rewrite killed half-way leaves its temporary file, which names its process.
  RemoveDeadTemporaries(directory_);
  // Earlier builds rewrote through "NAME.journal.new", which names the run by its lock.
  DIR* dir = opendir(directory_.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (EndsWith(name, kRewriteSuffix)) names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    std::string base = name.substr(0, name.size() - std::string(kRewriteSuffix).size());
    std::string lockPath = directory_ + "/" + base + kLockSuffix;
    // No lock file, or one that can be taken: the run that was rewriting is gone.
    int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    bool gone = fd < 0 ? errno == ENOENT : flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (gone) unlink((directory_ + "/" + name).c_str());
    if (fd >= 0) close(fd);
  }
}

std::string StateStore::MoveAside(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string moved = path.substr(0, slash + 1) + kDamagedPrefix + path.substr(slash + 1);
  if (rename(path.c_str(), moved.c_str()) != 0) return "";
  // Kept without a lock: nothing runs it, and no later start claims a "damaged-" journal.
  unlink(LockPathOf(path).c_str());
  ReleaseClaim(path, false);
  return moved;
}

bool StateStore::Keep(const std::string& name, const std::vector<uint8_t>& bytes,
                      std::string& path) {
  if (!Available() || name.find('/') != std::string::npos) return false;
  path = directory_ + "/" + name;
  return WriteAtomically(path, bytes.data(), bytes.size()) == 0;
}

}  // namespace pc
