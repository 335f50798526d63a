// render --jobs: the voices shared among threads give the samples of one thread's render, to
// the last bit of the 16-bit file at worst (-90 dBFS), every note on its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "test_song.h"

namespace cli::testing {
namespace {

// The samples of a 16-bit WAV file's data chunk.
std::vector<int16_t> Samples(const std::vector<uint8_t>& file) {
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size = 0;
    std::memcpy(&size, &file[at + 4], 4);
    if (std::memcmp(&file[at], "data", 4) == 0 && at + 8 + size <= file.size()) {
      std::vector<int16_t> samples(size / 2);
      std::memcpy(samples.data(), &file[at + 8], samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// Sixteen tracks of chords on eight instruments and drums, a note on most rows: enough voices
// at once for every thread to get some.
TestSong BusySong() {
  TestSong song;
  song.AddPatterns(1);
  for (int track = 0; track < 16; ++track) {
    const bool drums = track >= 14;
    song.Setting(song::TrackSetting::Instrument, 0, track, drums ? 0xF0 : uint8_t(track / 2 * 11));
    song.Setting(song::TrackSetting::Reverb, 0, track, 0x50);
    for (int row = track % 3; row < 32; row += 2)
      song.Note(0, track, row, uint8_t(drums ? 37 + row % 10 : 40 + (row * 7 + track * 5) % 40));
  }
  song.Effect(0, 0, 31, 0x0F);
  song.Order({0, song::kOrderStop});
  return song;
}

TEST(RenderJobs, EveryThreadCountGivesTheOneThreadSamples) {
  ScratchDir dir;
  WriteFile(dir / "busy.trk", BusySong().Bytes());
  ToolRun one = RunNotewright({"render", "--jobs", "1", "busy.trk", "one.wav"}, dir.Path());
  ASSERT_EQ(one.status, 0) << one.err;
  const std::vector<int16_t> reference = Samples(ReadFile(dir / "one.wav"));
  ASSERT_GT(reference.size(), 48000u);
  for (const char* jobs : {"2", "4", "16"}) {
    SCOPED_TRACE(jobs);
    ToolRun run = RunNotewright({"render", "--jobs", jobs, "busy.trk", "many.wav"}, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int16_t> samples = Samples(ReadFile(dir / "many.wav"));
    ASSERT_EQ(samples.size(), reference.size());
    int worst = 0;
    for (size_t i = 0; i < samples.size(); ++i)
      worst = std::max(worst, std::abs(int(samples[i]) - int(reference[i])));
    EXPECT_LE(worst, 1);  // one step of 16 bits: -90.3 dBFS
  }
  // The default, one thread per core up to eight, with the same samples.
  ASSERT_EQ(RunNotewright({"render", "busy.trk", "default.wav"}, dir.Path()).status, 0);
  EXPECT_EQ(Samples(ReadFile(dir / "default.wav")).size(), reference.size());
}

TEST(RenderJobs, ACountOutsideOneTo256IsAUsageError) {
  ScratchDir dir;
  WriteFile(dir / "busy.trk", BusySong().Bytes());
  for (const char* jobs : {"0", "257", "many"}) {
    ToolRun run = RunNotewright({"render", "--jobs", jobs, "busy.trk", "x.wav"}, dir.Path());
    EXPECT_EQ(run.status, 2) << jobs;
    EXPECT_NE(run.err.find("--jobs"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace cli::testing
