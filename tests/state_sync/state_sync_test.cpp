// The journal's background sync thread beside the editor's thread that appends to the journal
// and replaces it: built into the ThreadSanitizer stage too, which sees any access the two make
// to the store's state without their lock. The file holds exactly what was written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pc/state/state_store.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class StateSync : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nw-state-sync-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(StateSync, AppendsAndReplacementsBesideTheSyncThreadLoseNoByte) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept at the end" : "removed at the end");
    pc::StateStore store;
    ASSERT_TRUE(store.Open((dir_ / "state").string()));
    ASSERT_TRUE(store.BeginJournal(true));
    std::vector<uint8_t> expected;
    // Bursts of appends, pauses long enough for the thread to wake and sync in between, and
    // replacements that swap the file under it.
    for (int burst = 0; burst < 12; ++burst) {
      for (int i = 0; i < 40; ++i) {
        const uint8_t record[5] = {uint8_t(burst), uint8_t(i), 0xEA, uint8_t(i * 7), 0x0A};
        ASSERT_TRUE(store.Append(record, sizeof record));
        expected.insert(expected.end(), record, record + sizeof record);
      }
      if (burst % 4 == 3) {
        expected.assign(expected.end() - 50, expected.end());
        ASSERT_TRUE(store.Replace(expected));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(burst % 3 == 0 ? 600 : 5));
    }
    EXPECT_EQ(store.JournalBytes(), expected.size());
    EXPECT_EQ(Contents(store.JournalPath()), expected);
    const std::string path = store.JournalPath();
    store.EndJournal(keep);
    EXPECT_EQ(fs::exists(path), keep);
    if (keep) {
      EXPECT_EQ(Contents(path), expected);
    }
  }
}

}  // namespace
