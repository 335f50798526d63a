// The program's own files in the user's state directory ($XDG_STATE_HOME/notewright, else
// ~/.local/state/notewright): this run's journal, held under a lock while the run lasts, the
// journals earlier runs left behind, and files kept from them.
//
// Every journal has a lock file beside it; a run holds its lock (flock) from start to end, so a
// journal whose lock can be taken belongs to a run that has ended, and two editors running at
// once never touch each other's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pc {

// The state directory from the environment's XDG_STATE_HOME and HOME; empty when neither says.
// A relative XDG_STATE_HOME counts for nothing, as the XDG rules say.
std::string StateDirectoryFor(const std::string& xdgStateHome, const std::string& home);

// Why the state directory or the journal in it cannot be written, in the words the editor
// shows.
enum class StateProblem : uint8_t {
  None,
  NoDirectory,   // neither XDG_STATE_HOME (absolute) nor HOME names one, or it cannot be made
  DiskFull,      // ENOSPC
  QuotaFull,     // EDQUOT
  SizeLimit,     // EFBIG: the process's file size limit
  ReadOnly,      // EROFS
  NoPermission,  // EACCES, EPERM
  NotDirectory,  // a file stands where a directory must be
  DiskError,     // EIO and anything else
};

class StateStore {
 public:
  StateStore() = default;
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  // Makes the directory (mode 0700) when it is missing. False: no journal this run, and
  // Problem() says why.
  bool Open(const std::string& directory);
  bool Available() const { return !directory_.empty(); }
  const std::string& Directory() const { return directory_; }

  // --- This run's journal.
  // Creates it, locked. `syncInBackground`: a thread puts written bytes on the disk within half
  // a second; otherwise that happens at Close only.
  bool BeginJournal(bool syncInBackground);
  // Bytes go to the file at once (a killed process loses none of them). When they cannot, the
  // file is cut back to its last whole append and the bytes wait in memory: the next append
  // and the background sync try them again. False while any wait.
  bool Append(const uint8_t* bytes, size_t count);
  // The whole journal replaced by `bytes`, atomically; on success nothing waits any more. When
  // it fails, the journal on disk stays as it was.
  bool Replace(const std::vector<uint8_t>& bytes);
  // After a replacement that failed and was needed (the soundtrack was replaced): the file no
  // longer leads up to the soundtrack in memory, so nothing more is appended until a Replace
  // succeeds. What waits in memory is dropped: the replacement holds it.
  void StopAppending();
  // Nothing waits in memory and nothing failed since the last Replace.
  bool Whole();
  // The last failure's reason; None when there was none since the last successful write.
  StateProblem Problem() const { return problem_.load(); }
  size_t JournalBytes() const { return journalBytes_; }
  // Ends the run's journal: kept for the next run (unsaved changes) or removed.
  void EndJournal(bool keep);
  const std::string& JournalPath() const { return journalPath_; }

  // --- Leftovers of ended runs: a journal's ".new" that a kill during its rewrite left behind
  // is removed once its run is gone.
  void RemoveLeftovers();
  // A journal no reader of this version can use, renamed to "damaged-NAME" and its lock let go,
  // so that it is never read again nor lost; the new path, or empty when it could not be moved.
  std::string MoveAside(const std::string& path);

  // --- Journals of runs that have ended, newest first (never a "damaged-" one). Each is claimed
  // (its lock taken) so that no other starting editor recovers it too; Release lets it go again or
  // removes it.
  std::vector<std::string> ClaimEndedJournals();
  bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) const;
  void ReleaseClaim(const std::string& path, bool remove);

  // A file of `bytes` named `name` in the directory, written atomically; its full path.
  bool Keep(const std::string& name, const std::vector<uint8_t>& bytes, std::string& path);

 private:
  void SyncLoop();
  void StopSync();
  // Writes what waits, then `bytes`; on a failure cuts the file back and keeps them waiting.
  // Under writeMutex_.
  bool WriteWaiting(const uint8_t* bytes, size_t count);
  void Fail(int error);

  std::string directory_;
  std::string journalPath_;
  int journalFd_ = -1;
  int lockFd_ = -1;
  // Written under writeMutex_ by either thread; read by the editor for its compaction.
  std::atomic<size_t> journalBytes_{0};
  struct Claim {
    std::string path;
    int lockFd;
  };
  std::vector<Claim> claims_;

  std::thread syncer_;
  std::mutex syncMutex_;
  std::condition_variable syncWake_;
  bool stopSync_ = false;
  std::atomic<bool> unsynced_{false};

  // Lock order: syncMutex_ before writeMutex_.
  std::mutex writeMutex_;
  std::vector<uint8_t> waiting_;  // appended bytes the file could not take yet
  bool appending_ = true;         // false after a needed replacement failed
  std::atomic<StateProblem> problem_{StateProblem::None};
};

}  // namespace pc
