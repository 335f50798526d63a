/*
 * Keeps a run's journal in a state directory and finds the journals that ended runs left there.
 * Open picks the directory, BeginJournal takes a lock and creates the journal, Append and Replace
 * change it, and EndJournal closes it. A background thread shares the journal descriptor with the
 * caller: syncMutex_ guards swapping it, and the atomic unsynced_ says that bytes await the disk.
 * Ended journals go from ClaimEndedJournals through ReadFile to ReleaseClaim, with their lock
 * descriptors held open in claims_ meanwhile.
 */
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

namespace pc {

namespace {

constexpr const char* kJournalSuffix = ".journal";
constexpr const char* kLockSuffix = ".lock";
// Nothing of ours is ever larger: a journal is compacted long before.
constexpr off_t kMaxReadBytes = 256 << 20;

// Creates each leading part in turn: "/a/b" makes "/a" at index 2 and "/a/b" at the end. Starting
// at 1 skips the root slash. An empty path makes nothing and fails at the stat.
bool MakeDirectories(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // mkdir also reports EEXIST for a plain file, so the final path is checked to be a directory.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

// Writes `bytes` to a temporary file beside `path`, puts them on the disk and renames it over
// `path`.
bool WriteAtomically(const std::string& path, const uint8_t* bytes, size_t count) {
  // The added ".new" means the name no longer ends in the journal suffix, so a leftover is not
  // picked up by ClaimEndedJournals.
  std::string temporary = path + ".new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data is synced before the rename, so that `path` does not come to name contents still
  // missing from the disk.
  bool ok = WriteAll(fd, bytes, count) && fdatasync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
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
  if (directory.empty() || !MakeDirectories(directory)) return false;
  directory_ = directory;
  return true;
}

bool StateStore::BeginJournal(bool syncInBackground) {
  if (!Available() || journalFd_ >= 0) return false;
  // The process and a count make the name unique; the lock makes it ours.
  static int runs = 0;
  std::string base = directory_ + "/run-" + std::to_string(getpid()) + "-" +
                     std::to_string(std::time(nullptr)) + "-" + std::to_string(++runs);
  std::string lockPath = base + kLockSuffix;
  // The lock is taken before the journal exists, so another starting editor cannot find the
  // journal unlocked. O_CLOEXEC matters here because a child that inherited the descriptor would
  // keep the flock alive.
  lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  journalPath_ = base + kJournalSuffix;
  journalFd_ =
      open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (journalFd_ < 0) {
    close(lockFd_);
    unlink(lockPath.c_str());
    lockFd_ = -1;
    return false;
  }
  journalBytes_ = 0;
  // The thread starts last, when journalFd_ is already valid for it to read.
  if (syncInBackground) {
    stopSync_ = false;
    syncer_ = std::thread([this] { SyncLoop(); });
  }
  return true;
}

bool StateStore::Append(const uint8_t* bytes, size_t count) {
  if (journalFd_ < 0) return false;
  bool ok = WriteAll(journalFd_, bytes, count);
  if (ok) journalBytes_ += count;
  // Set even after a failed write, because part of the bytes may have reached the file.
  unsynced_ = true;
  return ok;
}

bool StateStore::Replace(const std::vector<uint8_t>& bytes) {
  if (journalFd_ < 0) return false;
  if (!WriteAtomically(journalPath_, bytes.data(), bytes.size())) return false;
  // The old file is gone from the directory; appends go to the new one.
  int fd = open(journalPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  // The syncer holds this mutex during fdatasync, so the descriptor cannot be closed or swapped
  // under it.
  std::lock_guard<std::mutex> guard(syncMutex_);
  close(journalFd_);
  journalFd_ = fd;
  journalBytes_ = bytes.size();
  return true;
}

void StateStore::SyncLoop() {
  std::unique_lock<std::mutex> lock(syncMutex_);
  while (!stopSync_) {
    syncWake_.wait_for(lock, std::chrono::milliseconds(500));
    // The flag is cleared before the sync, not after: an Append arriving meanwhile sets it again
    // and gets another round. A spurious wake merely syncs early.
    if (unsynced_.exchange(false) && journalFd_ >= 0) fdatasync(journalFd_);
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
    if (!EndsWith(name, kJournalSuffix)) continue;
    std::string path = directory_ + "/" + name;
    // journalPath_ keeps its value after EndJournal, so a journal this run has just kept is left
    // out too.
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
    // O_CREAT is needed because EndJournal removes the lock file of a journal it keeps.
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);  // a running editor's
      continue;
    }
    // The descriptor stays open because closing it would drop the lock. A second scan fails to
    // lock the same journal again and so returns just newly found ones.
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

bool StateStore::Keep(const std::string& name, const std::vector<uint8_t>& bytes,
                      std::string& path) {
  if (!Available() || name.find('/') != std::string::npos) return false;
  // `path` is filled in before writing, so it is set even when the write fails. An existing file
  // of that name is replaced.
  path = directory_ + "/" + name;
  return WriteAtomically(path, bytes.data(), bytes.size());
}

}  // namespace pc
