// `notewright render`: the embedded synthesizer offline. The same soundtrack always gives the
// same samples, and its notes start where the fluidsynth program, playing the exported MIDI
// file with the same SoundFonts, starts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cli/midi_export.h"
#include "cli/offline_run.h"
#include "pc/sound/synth/embedded_synth.h"
#include "pc/sound/synth/offline_renderer.h"
#include "test_song.h"

namespace cli::testing {
namespace {

constexpr int kRateHz = 48000;

// Four piano notes two seconds apart, each cut after two rows, so that silence lies between.
TestSong SparseSong() {
  TestSong song;
  song.AddPatterns(1);
  for (int i = 0; i < 4; ++i) {
    song.Note(0, 0, 12 * i, uint8_t(61 + 4 * i));
    song.Note(0, 0, 12 * i + 2, 97);
  }
  song.Effect(0, 0, 50, 0x0F);  // End Pattern: the song ends soon after the last note
  song.Order({0, song::kOrderStop});
  return song;
}

struct Wav {
  bool ok = false;
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

Wav ReadWav(const std::vector<uint8_t>& file) {
  Wav wav;
  auto u32 = [&](size_t at) {
    return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
  };
  auto u16 = [&](size_t at) { return uint16_t(file[at] | file[at + 1] << 8); };
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) || std::memcmp(&file[8], "WAVE", 4))
    return wav;
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size = u32(at + 4);
    if (!std::memcmp(&file[at], "fmt ", 4)) {
      wav.channels = u16(at + 10);
      wav.rate = int(u32(at + 12));
      wav.bits = u16(at + 22);
    } else if (!std::memcmp(&file[at], "data", 4)) {
      if (at + 8 + size > file.size()) return wav;
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), &file[at + 8], wav.samples.size() * 2);
      wav.ok = wav.channels == 2 && wav.bits == 16;
      return wav;
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

// Frames where the left+right level rises above a tenth of the file's peak after at least
// half a second below it.
std::vector<int64_t> Onsets(const Wav& wav) {
  std::vector<int> level(wav.samples.size() / 2);
  int peak = 0;
  for (size_t f = 0; f < level.size(); ++f) {
    level[f] = std::abs(wav.samples[2 * f]) + std::abs(wav.samples[2 * f + 1]);
    peak = std::max(peak, level[f]);
  }
  std::vector<int64_t> onsets;
  int64_t quietSince = -wav.rate;  // the music may start at once
  for (size_t f = 0; f < level.size(); ++f) {
    if (level[f] * 10 < peak) continue;
    if (int64_t(f) - quietSince >= wav.rate / 2) onsets.push_back(int64_t(f));
    quietSince = int64_t(f);
  }
  return onsets;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir_ / "sparse.trk", SparseSong().Bytes()); }
  ScratchDir dir_;
};

TEST_F(RenderTest, SameSoundtrackGivesTheSameAudio) {
  ASSERT_EQ(RunNotewright({"render", "sparse.trk", "a.wav"}, dir_.Path()).status, 0);
  ASSERT_EQ(RunNotewright({"render", "sparse.trk", "b.wav"}, dir_.Path()).status, 0);
  std::vector<uint8_t> a = ReadFile(dir_ / "a.wav");
  Wav wav = ReadWav(a);
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.rate, kRateHz);
  EXPECT_EQ(Onsets(wav).size(), 4u);
  EXPECT_TRUE(a == ReadFile(dir_ / "b.wav"));
}

TEST_F(RenderTest, RateOptionSetsTheSampleRate) {
  ASSERT_EQ(RunNotewright({"render", "sparse.trk", "a.wav", "--rate", "22050"}, dir_.Path()).status,
            0);
  Wav wav = ReadWav(ReadFile(dir_ / "a.wav"));
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.rate, 22050);
  // The same music: four notes, two seconds apart, whatever the rate.
  std::vector<int64_t> onsets = Onsets(wav);
  ASSERT_EQ(onsets.size(), 4u);
  EXPECT_NEAR(double(onsets[3] - onsets[0]) / 22050, 3 * 12 * 6 * 32768.0 / 1193182, 0.01);
}

// The fluidsynth program plays a file's events a little early (about ten milliseconds,
// whatever its period size; an event at tick 0 cannot be early): measured here with one note
// at tick 0 and one later, so that only the rest of the difference is held against the
// renderer.
int64_t FluidsynthLeadFrames(const ScratchDir& dir) {
  constexpr uint64_t kLaterTick = 73;
  std::vector<LoggedMessage> notes = {{0, {0x90, 0x3C, 0x68}},
                                      {12, {0x80, 0x3C, 0x7F}},
                                      {kLaterTick, {0x90, 0x3C, 0x68}},
                                      {kLaterTick + 12, {0x80, 0x3C, 0x7F}}};
  WriteFile(dir / "lead.mid", StandardMidiFile(notes, kLaterTick + 100, ""));
  std::string command = "cd " + dir.Path().string() + " && fluidsynth -ni -q -F lead.wav -r " +
                        std::to_string(kRateHz) + " " + pc::kGmSoundFont + " " + pc::kGsSoundFont +
                        " lead.mid > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  std::vector<int64_t> onsets = Onsets(ReadWav(ReadFile(dir / "lead.wav")));
  if (onsets.size() != 2) return -1;
  const double nominal = double(kLaterTick) * 32768.0 / 1193182.0 * kRateHz;
  return std::llround(double(onsets[0]) + nominal - double(onsets[1]));
}

TEST_F(RenderTest, NotesStartWhereFluidsynthStartsTheExport) {
  if (std::system("command -v fluidsynth > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the fluidsynth program is not installed";
  }
  ASSERT_EQ(RunNotewright({"render", "sparse.trk", "ours.wav"}, dir_.Path()).status, 0);
  // The exact form: the lead above is measured on the same one-tick-per-interrupt grid.
  ASSERT_EQ(RunNotewright({"export", "sparse.trk", "sparse.mid", "--exact"}, dir_.Path()).status,
            0);
  std::string command = "cd " + dir_.Path().string() + " && fluidsynth -ni -q -F theirs.wav -r " +
                        std::to_string(kRateHz) + " " + pc::kGmSoundFont + " " + pc::kGsSoundFont +
                        " sparse.mid > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const int64_t lead = FluidsynthLeadFrames(dir_);
  ASSERT_GE(lead, 0);
  std::vector<int64_t> ours = Onsets(ReadWav(ReadFile(dir_ / "ours.wav")));
  std::vector<int64_t> theirs = Onsets(ReadWav(ReadFile(dir_ / "theirs.wav")));
  ASSERT_EQ(ours.size(), 4u);
  ASSERT_EQ(theirs.size(), ours.size());
  // Both place a note on a block of 64 frames: the distance between the two renderings may
  // move by one block from note to note, and beyond the latency and the program's lead each
  // side's rounding to its blocks may remain.
  const int64_t latencyFrames = pc::SynthOptions{}.latencyNs * kRateHz / 1'000'000'000;
  const int64_t block = pc::EmbeddedSynth::kBlockFrames;
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "note " << i << " ours " << ours[i] << " theirs "
                                      << theirs[i] << " lead " << lead);
    EXPECT_LE(std::abs((ours[i] - theirs[i]) - (ours[0] - theirs[0])), block);
    EXPECT_LE(std::abs(ours[i] - (theirs[i] + lead) - latencyFrames), 2 * block);
  }
}

// A Standard MIDI File written here, one tick a frame at `rateHz` (tempo 500000 us a quarter,
// rateHz / 2 ticks a quarter), from messages at frames: the fluidsynth program's input made
// without the export's writer.
std::vector<uint8_t> FramedMidiFile(
    const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& events, int rateHz) {
  std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};  // 500000 us
  auto varLength = [&](uint64_t value) {
    uint8_t groups[10];
    int count = 0;
    do {
      groups[count++] = uint8_t(value & 0x7F);
      value >>= 7;
    } while (value);
    while (count--) track.push_back(uint8_t(groups[count] | (count ? 0x80 : 0)));
  };
  int64_t at = 0;
  for (const auto& [frame, bytes] : events) {
    varLength(uint64_t(frame - at));
    at = frame;
    if (bytes[0] == 0xF0) {
      track.push_back(0xF0);
      varLength(bytes.size() - 1);
      track.insert(track.end(), bytes.begin() + 1, bytes.end());
    } else {
      track.insert(track.end(), bytes.begin(), bytes.end());
    }
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  const int division = rateHz / 2;
  std::vector<uint8_t> file = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(division >> 8), uint8_t(division),
      'M', 'T', 'r', 'k'};
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(track.size() >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

bool RunFluidsynth(const ScratchDir& dir, const std::string& midi, const std::string& wav) {
  const std::string command = "cd '" + dir.Path().string() + "' && fluidsynth -ni -q -F " + wav +
                              " -r " + std::to_string(kRateHz) + " " + pc::kGmSoundFont + " " +
                              pc::kGsSoundFont + " " + midi + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The level in dB of the quarter second from `frame` on.
double LevelDb(const Wav& wav, int64_t frame) {
  double sum = 0;
  const size_t first = size_t(2 * frame), count = size_t(2 * kRateHz / 4);
  for (size_t i = first; i < first + count && i < wav.samples.size(); ++i) {
    sum += double(wav.samples[i]) * wav.samples[i];
  }
  return 10 * std::log10(sum / double(count) + 1e-9);
}

// The render against the fluidsynth program driven by this test: the messages the export
// holds, read back by the tests' reader, each at its interrupt's frame in a file written here.
// Both place the notes at the same frames (but for the renderer's fixed latency and the
// program's own lead), and the notes' levels against one another are the same: the render
// loses no message, moves none, and keeps the velocities.
TEST_F(RenderTest, RenderIsWhatFluidsynthMakesOfTheExportedMessages) {
  if (std::system("command -v fluidsynth > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the fluidsynth program is not installed";
  }
  TestSong song;
  song.AddPatterns(1);
  const uint8_t velocities[] = {0x7F, 0x40, 0x60, 0x30};
  for (int i = 0; i < 4; ++i) {
    song.Setting(song::TrackSetting::Velocity, 0, i, velocities[i]);
    song.Note(0, i, 12 * i, uint8_t(61 + 3 * i));
    song.Note(0, i, 12 * i + 2, 97);
  }
  song.Effect(0, 0, 50, 0x0F);
  song.Order({0, song::kOrderStop});
  WriteFile(dir_ / "levels.trk", song.Bytes());
  ASSERT_EQ(RunNotewright({"render", "levels.trk", "ours.wav"}, dir_.Path()).status, 0);
  ASSERT_EQ(RunNotewright({"export", "levels.trk", "levels.mid", "--exact"}, dir_.Path()).status,
            0);
  const MidiFileContents exported = ReadMidiFile(ReadFile(dir_ / "levels.mid"));
  ASSERT_TRUE(exported.ok) << exported.problem;
  ASSERT_EQ(exported.division, 521);
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> events;
  for (const TimedBytes& m : exported.messages) {
    events.emplace_back(std::llround(double(m.tick) * 32768 / 1193182 * kRateHz), m.bytes);
  }
  WriteFile(dir_ / "framed.mid", FramedMidiFile(events, kRateHz));
  ASSERT_TRUE(RunFluidsynth(dir_, "framed.mid", "theirs.wav"));

  const Wav ours = ReadWav(ReadFile(dir_ / "ours.wav"));
  const Wav theirs = ReadWav(ReadFile(dir_ / "theirs.wav"));
  ASSERT_TRUE(ours.ok && theirs.ok);
  const std::vector<int64_t> ourOnsets = Onsets(ours);
  const std::vector<int64_t> theirOnsets = Onsets(theirs);
  ASSERT_EQ(ourOnsets.size(), 4u);
  ASSERT_EQ(theirOnsets.size(), 4u);
  // Both place a note at the start of a block of 64 frames: from note to note the distance
  // may move by one block, and beyond the renderer's latency each side's rounding to its
  // blocks may remain.
  const int64_t latencyFrames = pc::SynthOptions{}.latencyNs * kRateHz / 1'000'000'000;
  const int64_t block = pc::EmbeddedSynth::kBlockFrames;
  EXPECT_LE(std::abs(ourOnsets[0] - theirOnsets[0] - latencyFrames), 2 * block);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(::testing::Message()
                 << "note " << i << " ours " << ourOnsets[i] << " theirs " << theirOnsets[i]);
    EXPECT_LE(std::abs((ourOnsets[i] - theirOnsets[i]) - (ourOnsets[0] - theirOnsets[0])), block);
    const double ourLevel = LevelDb(ours, ourOnsets[i]) - LevelDb(ours, ourOnsets[0]);
    const double theirLevel = LevelDb(theirs, theirOnsets[i]) - LevelDb(theirs, theirOnsets[0]);
    EXPECT_NEAR(ourLevel, theirLevel, 0.5);
    if (i > 0) {
      EXPECT_LT(theirLevel, -3.0);  // the softer notes are softer
    }
  }
}

// A busy song that stops on a loud chord with a long reverb: the file goes on until that has
// died away instead of ending in a cut, and never longer than the bound.
TEST_F(RenderTest, BusySongEndsInSilenceNotACut) {
  TestSong song;
  song.AddPatterns(1);
  song.header.reverbType() = 4;  // Hall 2
  for (int track = 0; track < 12; ++track) {
    song.Setting(song::TrackSetting::Reverb, 0, track, 0x7F);
    song.Setting(song::TrackSetting::Instrument, 0, track, uint8_t(48 + track % 3));  // strings
    for (int row = 0; row < 16; row += 4) song.Note(0, track, row, uint8_t(40 + 3 * track + row));
  }
  song.Effect(0, 0, 15, 0x0F);  // End Pattern on the last row: the Stop entry follows at once
  song.Order({0, song::kOrderStop});
  WriteFile(dir_ / "busy.trk", song.Bytes());
  ToolRun run = RunNotewright({"render", "busy.trk", "busy.wav"}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  Wav wav = ReadWav(ReadFile(dir_ / "busy.wav"));
  ASSERT_TRUE(wav.ok);
  auto rmsDbfs = [&](size_t firstSample, size_t count) {
    double sum = 0;
    for (size_t i = firstSample; i < firstSample + count; ++i)
      sum += double(wav.samples[i]) * wav.samples[i];
    return 20 * std::log10(std::sqrt(sum / double(count)) / 32768 + 1e-12);
  };
  const size_t last50ms = size_t(2 * kRateHz / 20);
  ASSERT_GT(wav.samples.size(), 4 * last50ms);
  // Loud while it plays, below -60 dBFS at its end.
  EXPECT_GT(rmsDbfs(0, size_t(2 * kRateHz)), -30.0);
  EXPECT_LT(rmsDbfs(wav.samples.size() - last50ms, last50ms), -60.0);
  // 16 rows at speed 6, then at most the 30 s bound and one window.
  const double seconds = double(wav.samples.size()) / 2 / kRateHz;
  EXPECT_LT(seconds, 16 * 6 * 32768.0 / 1193182 + 30.1);
}

int PeakOf(const Wav& wav) {
  int peak = 0;
  for (int16_t sample : wav.samples) peak = std::max(peak, std::abs(int(sample)));
  return peak;
}

double Dbfs(int peak) {
  return 20 * std::log10(double(peak) / 32767);
}

// --normalize brings the file's peak to the level asked for (-1 dBFS when none is given),
// whatever the song's own level: the demonstration song, and a song of soft notes.
TEST_F(RenderTest, NormalizeBringsThePeakToItsLevel) {
  TestSong quiet = SparseSong();
  quiet.Setting(song::TrackSetting::Velocity, 0, 0, 0x08);
  WriteFile(dir_ / "quiet.trk", quiet.Bytes());
  const std::string demo = NOTEWRIGHT_DEMO_SONG;
  struct Case {
    std::string song;
    std::vector<std::string> options;
    double peakDbfs;
  } cases[] = {
      {demo, {"--normalize"}, -1},
      {demo, {"--normalize", "-6.5"}, -6.5},
      {"quiet.trk", {"--normalize"}, -1},
      {"quiet.trk", {"--normalize=-0.1"}, -0.1},
  };
  ASSERT_EQ(RunNotewright({"render", "quiet.trk", "plain.wav"}, dir_.Path()).status, 0);
  const double quietDbfs = Dbfs(PeakOf(ReadWav(ReadFile(dir_ / "plain.wav"))));
  EXPECT_LT(quietDbfs, -20) << "the quiet song is not quiet";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song + " " + c.options[0]);
    std::vector<std::string> arguments = {"render", c.song, "out.wav"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ToolRun run = RunNotewright(arguments, dir_.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    Wav wav = ReadWav(ReadFile(dir_ / "out.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_NEAR(Dbfs(PeakOf(wav)), c.peakDbfs, 0.1);
  }
}

// --gain scales every sample of the plain render by its factor (to the rounding of the two
// 16-bit files), and clips what goes beyond full scale; the file goes on until its own tail
// has died away.
TEST_F(RenderTest, GainScalesEverySample) {
  const std::string demo = NOTEWRIGHT_DEMO_SONG;
  ASSERT_EQ(RunNotewright({"render", demo, "plain.wav"}, dir_.Path()).status, 0);
  const Wav plain = ReadWav(ReadFile(dir_ / "plain.wav"));
  ASSERT_TRUE(plain.ok);
  int clipped = 0;
  for (double decibels : {-6.0, 4.5, 20.0}) {
    SCOPED_TRACE(decibels);
    ToolRun run =
        RunNotewright({"render", demo, "out.wav", "--gain", std::to_string(decibels)}, dir_.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav wav = ReadWav(ReadFile(dir_ / "out.wav"));
    ASSERT_TRUE(wav.ok);
    const double factor = std::pow(10.0, decibels / 20);
    const size_t common = std::min(plain.samples.size(), wav.samples.size());
    ASSERT_GT(common, plain.samples.size() * 9 / 10);
    int wrong = 0;
    for (size_t i = 0; i < common; ++i) {
      const double expected = std::clamp(plain.samples[i] * factor, -32767.0, 32767.0);
      if (std::fabs(wav.samples[i] - expected) > factor / 2 + 1) ++wrong;
      if (std::abs(wav.samples[i]) == 32767) ++clipped;
    }
    EXPECT_EQ(wrong, 0);
  }
  // 20 dB over a peak near -15 dBFS: the loudest samples are clipped, not wrapped.
  EXPECT_GT(clipped, 0);
}

// A looping song rendered over many slices of its run: the messages reach the renderer as the
// song plays, yet every sample up to the last message is the one the renderer makes when it is
// given the whole run beforehand (in the tool's chunks), and a pipe gets the same file.
TEST_F(RenderTest, RenderAsTheSongPlaysIsTheRenderOfTheWholeRun) {
  constexpr int kRate = 8000;
  constexpr int64_t kChunkFrames = 4800;
  TestSong song;
  song.AddPatterns(1);
  for (int track = 0; track < 4; ++track) {
    song.Setting(song::TrackSetting::Instrument, 0, track, uint8_t(track * 20));
    for (int row = track; row < song::kRows; row += 5) song.Note(0, track, row, uint8_t(48 + row));
  }
  song.Effect(0, 0, 30, 0x02, 0x20);  // a bend between rows
  song.Order({0, song::kOrderGoTo});
  WriteFile(dir_ / "loop.trk", song.Bytes());

  RunRequest request;
  request.limits.loops = 3;
  RunRecord record;
  std::string error;
  ASSERT_EQ(RunOffline(song.Bytes(), request, record, error), kExitOk) << error;
  ASSERT_GT(record.endInterrupt, 3 * OfflineRun::kSliceInterrupts);
  pc::SynthOptions options;
  options.sampleRateHz = kRate;
  pc::OfflineRenderer renderer(options);
  ASSERT_TRUE(renderer.Ready()) << renderer.Error();
  int64_t lastNs = InterruptTimeNs(record.endInterrupt);
  for (const pc::MidiMessage& message : record.messages) {
    renderer.Add(message);
    lastNs = std::max(lastNs, message.timeNs);
  }
  const int64_t frames = renderer.Synth().FrameOf(lastNs);
  std::vector<int16_t> expected;
  for (int64_t done = 0; done < frames; done += kChunkFrames) {
    for (float sample : renderer.Render(std::min(kChunkFrames, frames - done))) {
      expected.push_back(int16_t(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)));
    }
  }

  const std::vector<std::string> arguments = {"render", "loop.trk", "loop.wav", "--loops",
                                              "3",      "--rate",   "8000"};
  ToolRun run = RunNotewright(arguments, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<uint8_t> file = ReadFile(dir_ / "loop.wav");
  Wav wav = ReadWav(file);
  ASSERT_TRUE(wav.ok);
  ASSERT_GE(wav.samples.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), wav.samples.begin()));
  // Into a pipe the sizes cannot be filled in afterwards: the samples are the same.
  std::vector<std::string> piped = arguments;
  piped[2] = "/dev/stdout";
  ToolRun pipe = RunNotewrightIntoPipe(piped, dir_.Path());
  ASSERT_EQ(pipe.status, 0) << pipe.err;
  const std::vector<uint8_t> streamed(pipe.out.begin(), pipe.out.end());
  ASSERT_EQ(streamed.size(), file.size());
  EXPECT_TRUE(std::equal(file.begin() + 44, file.end(), streamed.begin() + 44));
  // Its header is the file's but for the sizes, which a pipe cannot be told: they stay zero.
  EXPECT_TRUE(std::equal(file.begin() + 8, file.begin() + 40, streamed.begin() + 8));
  EXPECT_EQ(std::vector<uint8_t>(streamed.begin() + 4, streamed.begin() + 8),
            std::vector<uint8_t>(4, 0));
  EXPECT_EQ(std::vector<uint8_t>(streamed.begin() + 40, streamed.begin() + 44),
            std::vector<uint8_t>(4, 0));
}

}  // namespace
}  // namespace cli::testing
