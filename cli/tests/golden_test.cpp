// The golden corpus: soundtracks whose `notewright export --raw` log (one line per timer
// interrupt, every byte the player sent) is checked in beside them and must come out byte for
// byte, with the same exit status and messages. After an intended change of what the player
// sends, scripts/renew-golden.sh writes them anew; the diff then shows what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_song.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Where two logs part: the first line that differs, both ways round.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string le, la;
  for (int line = 1;; ++line) {
    bool moreE = bool(std::getline(e, le)), moreA = bool(std::getline(a, la));
    if (!moreE && !moreA) return "the same lines, different line ends";
    if (!moreE || !moreA || le != la) {
      return "line " + std::to_string(line) + ": expected \"" + (moreE ? le : "(end)") +
             "\", got \"" + (moreA ? la : "(end)") + "\"";
    }
  }
}

std::vector<fs::path> Songs() {
  std::vector<fs::path> songs;
  for (const auto& entry : fs::directory_iterator(NOTEWRIGHT_GOLDEN_DIR)) {
    if (entry.path().extension() == ".trk") songs.push_back(entry.path());
  }
  std::sort(songs.begin(), songs.end());
  return songs;
}

TEST(GoldenSongs, EveryRawLogStatusAndMessageIsTheCheckedInOne) {
  const std::vector<fs::path> songs = Songs();
  // The demonstration song, the fuzzers' seeds and the small songs of make_songs.py: a corpus
  // that went missing must not pass as an empty one.
  ASSERT_GE(songs.size(), 15u);
  const fs::path golden = NOTEWRIGHT_GOLDEN_DIR;
  for (const fs::path& song : songs) {
    const std::string name = song.stem().string();
    SCOPED_TRACE(name + " (after an intended change: scripts/renew-golden.sh BUILD_DIR)");
    ASSERT_TRUE(fs::exists(golden / (name + ".status"))) << "no expected status";
    ScratchDir dir;
    fs::copy_file(song, dir / (name + ".trk"));
    std::vector<std::string> arguments = {"export", name + ".trk", name + ".raw", "--raw"};
    if (fs::exists(golden / (name + ".args"))) {
      for (const std::string& word : Words(Text(golden / (name + ".args"))))
        arguments.push_back(word);
    }
    ToolRun run = RunNotewright(arguments, dir.Path());
    EXPECT_EQ("exit " + std::to_string(run.status) + "\n" + run.err,
              Text(golden / (name + ".status")));
    const bool expectLog = fs::exists(golden / (name + ".raw"));
    ASSERT_EQ(fs::exists(dir / (name + ".raw")), expectLog);
    if (!expectLog) continue;
    const std::string expected = Text(golden / (name + ".raw"));
    const std::string actual = Text(dir / (name + ".raw"));
    EXPECT_TRUE(actual == expected) << FirstDifference(expected, actual);
  }
}

// The demonstration song in the corpus is the one the build writes and installs.
TEST(GoldenSongs, HoldTheDemonstrationSongTheBuildWrites) {
  EXPECT_TRUE(ReadFile(NOTEWRIGHT_DEMO_SONG) ==
              ReadFile(fs::path(NOTEWRIGHT_GOLDEN_DIR) / "demo.trk"))
      << "the demonstration song changed: scripts/renew-golden.sh BUILD_DIR";
}

}  // namespace
}  // namespace cli::testing
