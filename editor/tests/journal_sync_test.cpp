// The journal on a real-time machine: the background thread puts an edit on the disk by itself
// (seen through this test binary's own fdatasync, which stands in front of the C library's),
// and it writes the bytes a refusing disk left waiting once the disk takes them again.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "editor/tests/editor_rig.h"
#include "pc/state/state_store.h"

namespace {

struct SyncCall {
  std::string path;
  off_t size = 0;
  std::thread::id thread;
};

std::mutex callsMutex;
std::condition_variable callsChanged;
std::vector<SyncCall> calls;

}  // namespace

// Every fdatasync of this process comes here first: the call is noted, then made.
extern "C" int fdatasync(int fd) {
  using Real = int (*)(int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
  SyncCall call;
  char target[4096];
  ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  if (length > 0) call.path.assign(target, size_t(length));
  struct stat info {};
  if (fstat(fd, &info) == 0) call.size = info.st_size;
  call.thread = std::this_thread::get_id();
  int result = real(fd);
  {
    std::lock_guard<std::mutex> guard(callsMutex);
    calls.push_back(call);
  }
  callsChanged.notify_all();
  return result;
}

namespace editor::testing {
namespace {

namespace fs = std::filesystem;

// Waits for the event, giving up after a time far beyond the half second it is due in, so that a
// loaded machine never fails the test while a missing sync always does.
template <class Seen>
bool WaitFor(Seen seen) {
  std::unique_lock<std::mutex> lock(callsMutex);
  return callsChanged.wait_for(lock, std::chrono::seconds(10), [&] { return seen(); });
}

class JournalSync : public ::testing::Test {
 protected:
  JournalSync() {
    state_ = fs::temp_directory_path() / ("nw-journal-sync-" + std::to_string(getpid()));
    fs::remove_all(state_);
  }
  ~JournalSync() override { fs::remove_all(state_); }
  fs::path state_;
};

TEST_F(JournalSync, AnEditReachesTheDiskFromTheBackgroundWithNothingElseDone) {
  pc::MachineConfig config = QuietMachine();
  config.deterministic = false;
  config.dos.environment = {"XDG_STATE_HOME=" + state_.string()};
  EditorRig rig(config);
  rig.StartUp();
  Editor& editor = rig.editor;
  ASSERT_TRUE(editor.journal.Start());
  std::string path = editor.journal.Store().JournalPath();
  editor.edits.AllocatePattern(editor.toolkit.Guard());
  editor.edits.BeginAction(EditAction::Note);
  editor.edits.SetNote(0, 0, 0, 49);
  editor.edits.EndAction();
  off_t edited = off_t(fs::file_size(path));
  std::thread::id self = std::this_thread::get_id();
  bool synced = WaitFor([&] {
    for (const SyncCall& call : calls)
      if (call.path == path && call.size >= edited && call.thread != self) return true;
    return false;
  });
  EXPECT_TRUE(synced) << "no fdatasync of the journal after the edit";
  editor.journal.End();
}

TEST_F(JournalSync, BytesTheDiskRefusedAreWrittenByTheBackgroundOnceItTakesThem) {
  pc::StateStore store;
  ASSERT_TRUE(store.Open(state_.string()));
  ASSERT_TRUE(store.BeginJournal(true));
  std::string path = store.JournalPath();
  std::vector<uint8_t> first(100, 1), refused(50, 2);
  ASSERT_TRUE(store.Append(first.data(), first.size()));

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  sighandler_t oldSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 120;
  setrlimit(RLIMIT_FSIZE, &limit);
  bool appended = store.Append(refused.data(), refused.size());
  uintmax_t sizeWhileRefused = fs::file_size(path);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldSignal);

  EXPECT_FALSE(appended);
  EXPECT_EQ(sizeWhileRefused, 100u) << "the refused bytes are cut back off";
  EXPECT_EQ(store.Problem(), pc::StateProblem::SizeLimit);
  // Nothing more is asked of the store: its own thread tries again.
  bool written = WaitFor([&] {
    for (const SyncCall& call : calls)
      if (call.path == path && call.size == 150) return true;
    return false;
  });
  EXPECT_TRUE(written);
  EXPECT_EQ(fs::file_size(path), 150u);
  store.EndJournal(false);
}

}  // namespace
}  // namespace editor::testing
