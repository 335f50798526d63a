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
std::string StateDirectoryFor(const std::string& xdgStateHome, const std::string& home);

class StateStore {
 public:
  StateStore() = default;
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  // Makes the directory (mode 0700) when it is missing. False: no journal this run.
  bool Open(const std::string& directory);
  bool Available() const { return !directory_.empty(); }
  const std::string& Directory() const { return directory_; }

  // --- This run's journal.
  // Creates it, locked. `syncInBackground`: a thread puts written bytes on the disk within half
  // a second; otherwise that happens at Close only.
  bool BeginJournal(bool syncInBackground);
  // Bytes go to the file at once (a killed process loses none of them).
  bool Append(const uint8_t* bytes, size_t count);
  // The whole journal replaced by `bytes`, atomically.
  bool Replace(const std::vector<uint8_t>& bytes);
  size_t JournalBytes() const { return journalBytes_; }
  // Ends the run's journal: kept for the next run (unsaved changes) or removed.
  void EndJournal(bool keep);
  const std::string& JournalPath() const { return journalPath_; }

  // --- Journals of runs that have ended, newest first. Each is claimed (its lock taken) so
  // that no other starting editor recovers it too; Release lets it go again or removes it.
  std::vector<std::string> ClaimEndedJournals();
  bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) const;
  void ReleaseClaim(const std::string& path, bool remove);

  // A file of `bytes` named `name` in the directory, written atomically; its full path.
  bool Keep(const std::string& name, const std::vector<uint8_t>& bytes, std::string& path);

 private:
  void SyncLoop();
  void StopSync();

  std::string directory_;
  std::string journalPath_;
  int journalFd_ = -1;
  int lockFd_ = -1;
  size_t journalBytes_ = 0;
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
};

}  // namespace pc
