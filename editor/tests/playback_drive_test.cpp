// F1 on a loaded soundtrack, through the program: the MIDI port gets the player's own stream,
// interrupt by interrupt, and the screen marks what is being played.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/track_bytes.h"
#include "pc/midi.h"
#include "pc/mpu401.h"
#include "pc/port_bus.h"
#include "player/player.h"
#include "song/song_header.h"

namespace editor::testing {
namespace {

// The soundtrack as the file holds it and as it lies in memory.
struct Soundtrack {
  TrackBytes file = FreshSoundtrack(1994, 3, 7);
  std::vector<std::vector<uint8_t>> blocks;  // 6144 bytes a pattern

  void Put(int p, int t, int r, int plane, uint8_t value) {
    blocks[size_t(p)][size_t(192 * t + 64 * plane + r)] = value;
  }
  std::string Bytes() {
    file.patterns.clear();
    for (const auto& block : blocks) file.AddPattern(PatternCode(block));
    return file.Bytes();
  }
};

// Two patterns with notes, a cut, a speed and a command, their own settings, arranged with a
// transpose and a go-to back to the second entry.
Soundtrack PlayedSoundtrack() {
  Soundtrack song;
  song.blocks.assign(2, std::vector<uint8_t>(6144, 0));
  for (int row = 0; row < 64; row += 4) {
    song.Put(0, 0, row, 2, uint8_t(37 + row % 12));
    song.Put(0, 3, row + 2, 2, uint8_t(50 + row / 4));
    song.Put(1, 9, row, 2, 37);
  }
  song.Put(1, 1, 8, 2, 97);
  song.Put(1, 2, 16, 0, 0x31);
  song.Put(1, 2, 16, 1, 0x40);
  song.Put(1, 2, 16, 2, 60);
  song.file.Put8(0x0553 + 3, 40);             // instrument of pattern 0, track 4
  song.file.Put8(0x1553 + 32 * 1 + 9, 20);    // pan of pattern 1, track 10
  song.file.Put8(0x0D53 + 32 * 1 + 2, 0x70);  // velocity of pattern 1, track 3
  song.file.Put8(0x453, 0);
  song.file.Put8(0x454, 1);
  song.file.Put8(0x4D3 + 1, 0x83);  // entry 1 three semitones down
  song.file.Put8(0x455, 0xFE);
  song.file.Put8(0x4D3 + 2, 1);  // go to entry 1
  return song;
}

class Recorded : public pc::MidiByteSink {
 public:
  void Byte(uint8_t value) override { bytes.push_back(value); }
  std::vector<uint8_t> bytes;
};

// A `midi` dump line for the bytes of interrupt `tick`.
std::string MidiLine(int tick, const std::vector<uint8_t>& bytes) {
  std::string line = std::to_string(tick) + ":";
  for (uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", b);
    line += hex;
  }
  return line;
}

// What a player of its own sends for the soundtrack from entry 0: the `midi` lines of Start and
// of each of `ticks` interrupts, and after `markAt` interrupts the pattern it plays and the row
// it has just played.
struct OwnRun {
  std::vector<std::string> lines;
  int patternAtMark = -1, rowAtMark = -1, entryAtMark = -1;
};

OwnRun PlayOnItsOwn(Soundtrack& song, int ticks, int markAt) {
  song::SongHeader header;
  std::copy(song.file.header.begin(), song.file.header.end(), header.bytes.begin());
  Recorded sink;
  pc::PortBus ports;
  pc::Mpu401 mpu(0x330, sink);
  ports.Map(0x330, 2, mpu);
  player::Player player(ports);
  EXPECT_NE(player.port.Init(0x330), player::MpuPort::kInitFailed);
  player.song = &header;
  for (size_t p = 0; p < song.blocks.size(); ++p) player.patternBlocks[p] = song.blocks[p].data();
  OwnRun run;
  sink.bytes.clear();
  player.Start({.startPosition = 0, .follow = 1, .portAddress = 0x330, .gmMode = 0});
  if (!sink.bytes.empty()) run.lines.push_back(MidiLine(0, sink.bytes));
  for (int tick = 1; tick <= ticks; ++tick) {
    sink.bytes.clear();
    player.Tick();
    if (!sink.bytes.empty()) run.lines.push_back(MidiLine(tick, sink.bytes));
    if (tick == markAt) {
      run.patternAtMark = player.currentPattern;
      run.rowAtMark = (player.row - 1) & 63;
      run.entryAtMark = player.orderPos;
    }
  }
  return run;
}

TEST(PlaybackDrive, F1PlaysThePlayersStreamAndMarksTheRowPlayed) {
  constexpr int kMark = 20;     // early in the first pass of pattern 0
  constexpr int kTicks = 2000;  // through both patterns and the go-to, and on
  Soundtrack song = PlayedSoundtrack();
  EditorDrive drive;
  drive.WriteFile("PLAY.TRK", song.Bytes());
  DriveResult run = drive.Run("key Space\nmidi\nkey F1\ntick " + std::to_string(kMark) +
                                  "\nattrs\ntick " + std::to_string(kTicks - kMark) + "\nmidi\n",
                              {"/MIDI330"}, {{"NOTEWRIGHT_SONG", "PLAY"}});
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<std::string> lines = run.Lines();
  // The start-up's bytes, the 50 attribute rows, the bytes since F1, the closing line.
  size_t attrs = 0;
  while (attrs < lines.size() &&
         !(lines[attrs].size() == 160 && lines[attrs].find(':') == std::string::npos))
    ++attrs;
  ASSERT_LE(attrs + 50, lines.size()) << run.dumps;
  std::vector<std::string> attributes(lines.begin() + long(attrs),
                                      lines.begin() + long(attrs) + 50);
  std::vector<std::string> played(lines.begin() + long(attrs) + 50, lines.end());
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.back(), "end: waiting for key");
  played.pop_back();

  OwnRun own = PlayOnItsOwn(song, kTicks, kMark);
  ASSERT_GT(own.lines.size(), 100u);  // notes, programs and controllers
  ASSERT_EQ(played.size(), own.lines.size());
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], own.lines[i]) << i;
  // The run reached pattern 1: the pan 20 of its track 10 was sent.
  bool panSent = false;
  for (const std::string& line : played)
    panSent = panSent || line.find(" 0A 14") != std::string::npos;
  EXPECT_TRUE(panSent);

  // The structure editor shows pattern 0 of entry 0 with its cursor row 0 on screen row 29, so
  // the row just played is on screen row 29 + row, blue from its first blank to its last digit.
  ASSERT_EQ(own.patternAtMark, 0);
  ASSERT_EQ(own.entryAtMark, 0);
  ASSERT_GT(own.rowAtMark, 0);
  ASSERT_LE(own.rowAtMark, 9);
  for (int y = 21; y <= 38; ++y) {
    bool playing = y == 29 + own.rowAtMark;
    EXPECT_EQ(attributes[size_t(y)].substr(0, 10), playing  ? "1018181010"
                                                   : y < 29 ? "0000000000"
                                                            : "0008080000")
        << y;
    EXPECT_EQ(attributes[size_t(y)].substr(156, 4), playing  ? "1818"
                                                    : y < 29 ? "0000"
                                                             : "0808")
        << y;
  }
  // The entry played is blue in the structure view: its number and the blanks beside the name.
  EXPECT_EQ(attributes[6].substr(8, 6), "181810");
  EXPECT_EQ(attributes[6].substr(46, 2), "10");
  EXPECT_EQ(attributes[7].substr(8, 6), "080800");
}

}  // namespace
}  // namespace editor::testing
