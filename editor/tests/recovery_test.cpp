// What start-up does with the journals earlier runs left: a journal it cannot read is moved
// aside and named in the box, never deleted; a later version's is left where it is; a rewrite's
// leftover of an ended run goes; the box keeps a long path inside its frame; Alt+X and the
// window's close in the box end the program with the journal kept.
#include "editor/session/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "editor/session/journal_format.h"
#include "editor/tests/editor_rig.h"
#include "editor/tests/key_steps.h"

namespace editor::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kBoxLeft = 9, kBoxRight = 70, kBoxTop = 24;

Bytes FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

std::string Row(const pc::Machine& machine, int y, int from = 0, int count = 80) {
  const uint8_t* page = const_cast<pc::Machine&>(machine).memory.At(pc::kTextSegment);
  std::string text;
  for (int x = from; x < from + count; ++x) text += char(page[(y * 80 + x) * 2]);
  return text;
}

// Every key the program waits for is answered with `key`, at most `limit` times; each screen is
// kept for the test to look at.
class Answering : public pc::Frontend {
 public:
  explicit Answering(pc::BiosKey key, int limit = 8) : key_(key), limit_(limit) {}
  void WaitForKey(pc::Machine& machine) override {
    if (int(screens.size()) >= limit_) throw std::logic_error("more boxes than expected");
    std::vector<std::string> screen;
    for (int y = 0; y < 50; ++y) screen.push_back(Row(machine, y));
    screens.push_back(screen);
    if (close_) {
      machine.RequestClose();
    } else {
      machine.keyboard.Push(key_);
    }
  }
  void WaitFrame(pc::Machine&) override {}
  void CloseInstead() { close_ = true; }
  std::vector<std::vector<std::string>> screens;

 private:
  pc::BiosKey key_;
  int limit_;
  bool close_ = false;
};

class Recovery : public ::testing::Test {
 protected:
  Recovery() {
    static int count = 0;
    root_ = fs::temp_directory_path() /
            ("nw-recovery-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    fs::remove_all(root_);
    home_ = root_ / "home";
    state_ = home_ / ".local/state/notewright";
    fs::create_directories(state_);
  }
  ~Recovery() override { fs::remove_all(root_); }

  std::unique_ptr<EditorRig> Rig(std::vector<std::string> environment = {}) {
    pc::MachineConfig config = QuietMachine();
    if (environment.empty()) environment = {"HOME=" + home_.string()};
    config.dos.environment = std::move(environment);
    auto rig = std::make_unique<EditorRig>(config);
    rig->StartUp();
    return rig;
  }

  // A journal with unsaved changes, as a run that was killed leaves it.
  Bytes UnsavedJournal() {
    auto rig = Rig();
    Editor& editor = rig->editor;
    EXPECT_TRUE(editor.journal.Start());
    for (int p = 0; p < 2; ++p) editor.edits.AllocatePattern(editor.toolkit.Guard());
    for (int row = 0; row < 8; ++row) {
      editor.edits.BeginAction(EditAction::Note);
      editor.edits.SetNote(1, 2, row, uint8_t(40 + row));
      editor.edits.EndAction();
    }
    fs::path path = editor.journal.Store().JournalPath();
    Bytes bytes = FileBytes(path);
    editor.journal.End();
    fs::remove(path);
    return bytes;
  }

  // Start-up's part: the journal started, then the offer of what earlier runs left.
  int StartAndOffer(EditorRig& rig, Answering& frontend) {
    rig.machine.SetFrontend(&frontend);
    rig.editor.journal.Start();
    try {
      OfferRecovery(rig.editor);
    } catch (const pc::ProgramEnd& end) {
      return end.exitCode;
    }
    return -1;
  }

  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(state_)) files.push_back(entry.path());
    return files;
  }

  fs::path root_, home_, state_;
};

Bytes Framed(char kind, const Bytes& payload) {
  Bytes record{uint8_t(kind)};
  for (int i = 0; i < 4; ++i) record.push_back(uint8_t(payload.size() >> (8 * i)));
  record.insert(record.end(), payload.begin(), payload.end());
  uint32_t hash = 2166136261u;
  for (uint8_t byte : record) hash = (hash ^ byte) * 16777619u;
  for (int i = 0; i < 4; ++i) record.push_back(uint8_t(hash >> (8 * i)));
  return record;
}

TEST_F(Recovery, AJournalThatCannotBeReadIsMovedAsideAndNamedNeverDeleted) {
  Bytes good = UnsavedJournal();
  const size_t baseEnd = 8 + 9 + good[9] + (size_t(good[10]) << 8) + (size_t(good[11]) << 16);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes badCheck = good;
  badCheck[baseEnd - 1] ^= 0x40;
  cases.push_back({"a first record failing its check", badCheck});
  Bytes huge = good;
  huge[9 + 3] = 0x7F;  // the base's length near 2 GiB
  cases.push_back({"a huge length", huge});
  Bytes foreign = good;
  std::memcpy(foreign.data(), "RIFFWAVE", 8);
  cases.push_back({"another magic", foreign});
  cases.push_back({"a first record cut short", Bytes(good.begin(), good.begin() + 4000)});
  cases.push_back({"a first record that is no base", [] {
                     Bytes bytes = {'N', 'W', 'J', 'O', 'U', 'R', 'N', '1'};
                     Bytes change = Framed('C', {0, 0, 0, 1});
                     bytes.insert(bytes.end(), change.begin(), change.end());
                     return bytes;
                   }()});
  int run = 0;
  for (const Case& c : cases) {
    fs::path journal = state_ / ("run-1-1-" + std::to_string(++run) + ".journal");
    WriteBytes(journal, c.bytes);
    auto rig = Rig();
    Answering frontend({' ', 0x39});
    StartAndOffer(*rig, frontend);
    fs::path aside = state_ / ("damaged-" + journal.filename().string());
    EXPECT_FALSE(fs::exists(journal)) << c.what;
    EXPECT_EQ(FileBytes(aside), c.bytes) << c.what;
    EXPECT_FALSE(fs::exists(state_ / ("run-1-1-" + std::to_string(run) + ".lock"))) << c.what;
    ASSERT_EQ(frontend.screens.size(), 1u) << c.what;
    const std::vector<std::string>& screen = frontend.screens[0];
    EXPECT_NE(screen[kBoxTop + 1].find("A journal that Notewright cannot read is kept as:"),
              std::string::npos)
        << c.what;
    // The path, the home directory as "~", on the lines after the empty one.
    std::string shown;
    char vertical = screen[kBoxTop + 1][kBoxLeft];
    for (int y = kBoxTop + 3; screen[y][kBoxLeft] == vertical; ++y) {
      EXPECT_EQ(screen[y][kBoxRight], vertical) << c.what;
      std::string inside = screen[y].substr(kBoxLeft + 1, 60);
      shown += inside.substr(2, inside.find_last_not_of(' ') - 1);
    }
    EXPECT_EQ(shown, "~/.local/state/notewright/" + aside.filename().string()) << c.what;
    // Later starts leave it alone: it is never offered, moved or read again.
    auto next = Rig();
    Answering quiet({' ', 0x39}, 0);
    StartAndOffer(*next, quiet);
    EXPECT_EQ(FileBytes(aside), c.bytes) << c.what;
  }
}

TEST_F(Recovery, ALaterVersionsJournalIsLeftExactlyWhereItIs) {
  Bytes bytes = UnsavedJournal();
  for (const char* magic : {"NWJOURN2", "NWJOURN9"}) {
    std::memcpy(bytes.data(), magic, 8);
    fs::path journal = state_ / "run-2-2-2.journal";
    WriteBytes(journal, bytes);
    auto rig = Rig();
    Answering none({' ', 0x39}, 0);  // no box at all
    StartAndOffer(*rig, none);
    EXPECT_EQ(FileBytes(journal), bytes) << magic;
    for (const fs::path& file : Files())
      EXPECT_EQ(file.filename().string().rfind("damaged-", 0), std::string::npos) << file;
  }
}

// A bit flipped anywhere in a journal of unsaved work: whatever the box offers, the bytes stay in
// the state directory, under their name or moved aside.
TEST_F(Recovery, NoBitFlipMakesAJournalGo) {
  Bytes good = UnsavedJournal();
  std::mt19937 random(50);
  for (int flip = 0; flip < 50; ++flip) {
    for (const fs::path& file : Files()) fs::remove(file);
    Bytes bytes = good;
    size_t at = random() % bytes.size();
    bytes[at] ^= uint8_t(1u << (random() % 8));
    WriteBytes(state_ / "run-3-3-3.journal", bytes);
    auto rig = Rig();
    Answering declining({'n', 0x31});
    StartAndOffer(*rig, declining);
    bool kept = false;
    for (const fs::path& file : Files()) kept = kept || FileBytes(file) == bytes;
    EXPECT_TRUE(kept) << "flip at " << at;
  }
}

TEST_F(Recovery, ARewritesLeftoverGoesWhenItsRunIsGone) {
  WriteBytes(state_ / "run-4-4-4.journal.new", {1, 2, 3});  // no lock: the run is gone
  WriteBytes(state_ / "run-5-5-5.journal.new", {1, 2, 3});
  WriteBytes(state_ / "run-5-5-5.lock", {});  // a lock nobody holds
  WriteBytes(state_ / "run-6-6-6.journal.new", {1, 2, 3});
  int held = open((state_ / "run-6-6-6.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);  // a running editor's, mid-rewrite
  auto rig = Rig();
  Answering none({' ', 0x39}, 0);
  StartAndOffer(*rig, none);
  EXPECT_FALSE(fs::exists(state_ / "run-4-4-4.journal.new"));
  EXPECT_FALSE(fs::exists(state_ / "run-5-5-5.journal.new"));
  EXPECT_TRUE(fs::exists(state_ / "run-6-6-6.journal.new"));
  close(held);
}

TEST_F(Recovery, AltXAndTheWindowsCloseInTheBoxEndTheProgramAndKeepTheJournal) {
  Bytes bytes = UnsavedJournal();
  for (bool close : {false, true}) {
    fs::path journal = state_ / "run-7-7-7.journal";
    WriteBytes(journal, bytes);
    auto rig = Rig();
    Answering ending({0, 0x2D});  // Alt+X
    if (close) ending.CloseInstead();
    EXPECT_EQ(StartAndOffer(*rig, ending), 0) << close;
    EXPECT_EQ(ending.screens.size(), 1u) << close;
    EXPECT_EQ(FileBytes(journal), bytes) << close;
    // This run's own journal, clean, went with its orderly end.
    for (const fs::path& file : Files())
      EXPECT_EQ(file.stem().string(), "run-7-7-7") << file << close;
  }
}

TEST(RecoveryBox, APathIsShortenedAtHomeAndBrokenInsideTheBox) {
  const std::string home = "/home/someone";
  struct Case {
    std::string path;
    std::vector<std::string> lines;
  };
  const std::string longName(70, 'x');
  const std::vector<Case> cases = {
      {"/home/someone/.local/state/notewright/run.journal",
       {"~/.local/state/notewright/run.journal"}},
      {"/home/someoneelse/a", {"/home/someoneelse/a"}},
      {"/srv/" + longName, {"/srv/" + longName.substr(0, 53), longName.substr(53)}},
      {"/home/someone/state/notewright/" + std::string(30, 'd') + "/recovered-SONG.TRK",
       {"~/state/notewright/" + std::string(30, 'd') + "/", "recovered-SONG.TRK"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PathLines(c.path, home, 58), c.lines) << c.path;
  // Ever so long: six lines at most, the start and the end kept.
  std::string deep = "/data";
  for (int i = 0; i < 60; ++i) deep += "/folder" + std::to_string(i);
  deep += "/recovered-SONG.TRK";
  std::vector<std::string> lines = PathLines(deep, home, 58);
  ASSERT_EQ(lines.size(), 6u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 58u);
  EXPECT_EQ(lines[0].rfind("/data/folder0/", 0), 0u);
  EXPECT_NE(lines[2].find("..."), std::string::npos);
  EXPECT_NE(lines[5].find("recovered-SONG.TRK"), std::string::npos);
}

// The box of a declined soundtrack with a state directory deep under the home: every line of the
// path inside the frame, the frame whole.
TEST_F(Recovery, ALongPathStaysInsideTheBoxFrame) {
  std::string deep = (home_ / std::string(50, 'a') / std::string(50, 'b') / "state").string();
  fs::create_directories(deep);
  std::vector<std::string> environment = {"HOME=" + home_.string(), "XDG_STATE_HOME=" + deep};
  state_ = deep + "/notewright";
  fs::create_directories(state_);
  WriteBytes(state_ / "run-8-8-8.journal", UnsavedJournal());
  // UnsavedJournal wrote under the home's default directory: the deep one holds this journal.
  auto rig = Rig(environment);
  Answering declining({'n', 0x31});
  StartAndOffer(*rig, declining);
  ASSERT_EQ(declining.screens.size(), 2u);
  const std::vector<std::string>& screen = declining.screens[1];
  EXPECT_NE(screen[kBoxTop + 1].find("The soundtrack is kept as:"), std::string::npos);
  char vertical = screen[kBoxTop + 1][kBoxLeft];
  std::string shown;
  int y = kBoxTop + 3;
  for (; screen[y][kBoxLeft] == vertical; ++y) {
    EXPECT_EQ(screen[y][kBoxRight], vertical) << y;
    std::string inside = screen[y].substr(kBoxLeft + 1, 60);
    shown += inside.substr(2, inside.find_last_not_of(' ') - 1);
  }
  EXPECT_GE(y - (kBoxTop + 3), 3) << "the path took several lines";
  EXPECT_EQ(shown.rfind("~/" + std::string(50, 'a') + "/", 0), 0u) << shown;
  EXPECT_NE(shown.find("/notewright/recovered-UNTITLED-"), std::string::npos) << shown;
}

}  // namespace
}  // namespace editor::testing
