// The load dialog's file list against a directory search that answers like DOS: in the
// order of its directory, not by name.
#include "editor/dialogs/file_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace editor {
namespace {

struct FoundFile {
  std::string name;  // the 11-byte directory form
  uint32_t size;
};

// Answers set-transfer-area, find-first and find-next from a list, and records what it was
// asked to look for.
class ScriptedSearch : public pc::DosCaller {
 public:
  explicit ScriptedSearch(std::vector<FoundFile> files) : files_(std::move(files)) {}

  pc::DosResult Call(const pc::DosRequest& request) override {
    pc::DosResult result;
    switch (request.function) {
      case pc::DosFunction::SetTransferArea:
        area_ = static_cast<uint8_t*>(request.buffer);
        break;
      case pc::DosFunction::FindFirstFcb:
        pattern = std::string(static_cast<const char*>(request.buffer) + 1, 11);
        next_ = 0;
        [[fallthrough]];
      case pc::DosFunction::FindNextFcb:
        ++searches;
        if (!area_ || next_ >= files_.size()) {
          result.ax = 0xFF;
          break;
        }
        std::memset(area_, 0, 33);
        std::memcpy(area_ + 1, files_[next_].name.data(), 11);
        for (int i = 0; i < 4; ++i) area_[1 + 0x1C + i] = uint8_t(files_[next_].size >> (8 * i));
        ++next_;
        break;
      default:
        ADD_FAILURE() << "unexpected DOS function " << int(request.function);
    }
    return result;
  }

  std::string pattern;
  int searches = 0;

 private:
  std::vector<FoundFile> files_;
  uint8_t* area_ = nullptr;
  size_t next_ = 0;
};

std::string Name(const FileListEntry& entry) {
  return std::string(entry.name.data(), entry.name.size());
}

TEST(FileList, SortsTheBlankPaddedNamesByteByByte) {
  // A blank sorts before every letter and digit, so "AB" comes before "AB1" and "ABC"; the
  // code page letter 0x8E sorts after the ASCII ones.
  ScriptedSearch dos({{"ZED     TRK", 70000},
                      {"AB1     TRK", 1},
                      {"\x8EPFEL   TRK", 2},
                      {"AB      TRK", 0x01020304},
                      {"ABC     TRK", 0}});
  FileList list = BuildFileList(dos);
  EXPECT_EQ(dos.pattern, "????????TRK");
  ASSERT_EQ(list.Count(), 5);
  const char* expected[] = {"AB      ", "AB1     ", "ABC     ", "ZED     ", "\x8EPFEL   "};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Name(list.entries[i]), expected[i]) << i;
  EXPECT_EQ(list.entries[0].size, 0x01020304u);  // all four size bytes
  EXPECT_EQ(list.entries[3].size, 70000u);
  EXPECT_EQ(list.listTop, 0);
  EXPECT_EQ(list.listRow, 0);
}

TEST(FileList, StopsAfter1023Entries) {
  std::vector<FoundFile> files;
  for (int i = 1100; i > 0; --i) {
    char name[12];
    std::snprintf(name, sizeof name, "F%07dTRK", i);
    files.push_back({name, uint32_t(i)});
  }
  ScriptedSearch dos(files);
  FileList list = BuildFileList(dos);
  ASSERT_EQ(list.Count(), 1023);
  EXPECT_EQ(dos.searches, 1023);  // no request beyond the last one kept
  // The 1023 DOS gave first (1100 down to 78), then sorted.
  EXPECT_EQ(Name(list.entries.front()), "F0000078");
  EXPECT_EQ(Name(list.entries.back()), "F0001100");
}

TEST(FileList, NoFileGivesAnEmptyList) {
  ScriptedSearch dos({});
  EXPECT_EQ(BuildFileList(dos).Count(), 0);
}

struct Move {
  int count;
  int top, row;  // before
  uint8_t scan;
  int newTop, newRow;
};

class FileListMove : public testing::TestWithParam<Move> {};

TEST_P(FileListMove, KeepsTheBarOnAnEntry) {
  const Move& m = GetParam();
  FileList list;
  list.entries.resize(size_t(m.count));
  list.listTop = m.top;
  list.listRow = m.row;
  EXPECT_TRUE(MoveInFileList(list, pc::BiosKey{0, m.scan}));
  EXPECT_EQ(list.listTop, m.newTop);
  EXPECT_EQ(list.listRow, m.newRow);
}

constexpr uint8_t kDown = 0x50, kUp = 0x48, kPgDn = 0x51, kPgUp = 0x49, kHome = 0x47, kEnd = 0x4F;

INSTANTIATE_TEST_SUITE_P(
    Keys, FileListMove,
    testing::Values(Move{12, 0, 0, kDown, 0, 1},  // within the window
                    Move{12, 0, 7, kDown, 1, 7},  // the list scrolls under the bar
                    Move{12, 4, 7, kDown, 4, 7},  // the last entry: nothing to go to
                    Move{3, 0, 2, kDown, 0, 2},   // a short list ends before the window
                    Move{12, 0, 0, kUp, 0, 0},    // the first entry
                    Move{12, 4, 0, kUp, 3, 0},    //
                    Move{12, 0, 0, kPgDn, 1, 7},  // eight entries on
                    Move{12, 4, 7, kPgUp, 3, 0},  // from the end: the fourth in the top row
                    Move{5, 0, 4, kPgUp, 0, 0},   // stops at the first
                    Move{12, 4, 3, kHome, 0, 0},  //
                    Move{12, 0, 2, kEnd, 4, 7},   // the last eight
                    Move{8, 0, 0, kEnd, 0, 7},    // exactly one window
                    Move{7, 0, 0, kEnd, 0, 6},    // fewer than a window
                    Move{1, 0, 0, kEnd, 0, 0}));

TEST(FileListMove, OtherKeysAreNotMovements) {
  FileList list;
  list.entries.resize(12);
  for (pc::BiosKey key : {pc::BiosKey{0x0D, 0x1C}, pc::BiosKey{'j', 0x24}, pc::BiosKey{0, 0x4B}}) {
    EXPECT_FALSE(MoveInFileList(list, key));
    EXPECT_EQ(list.listTop, 0);
    EXPECT_EQ(list.listRow, 0);
  }
}

}  // namespace
}  // namespace editor
