// The figures our documents give (the README, the manual page, the tools' help, the pages of the
// in-program manual), each computed from what the program does: a document that says another
// figure fails here, by the phrase that holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/song_info.h"
#include "cli/tools.h"
#include "editor/data/manual_pages.h"
#include "song/cell_encoding.h"
#include "song/instrument_tables.h"
#include "song/song_header.h"
#include "test_song.h"

namespace cli::testing {
namespace {

// Runs of blanks and line ends as one blank; the manual page's roff minus as a minus.
std::string Flowing(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(NOTEWRIGHT_SOURCE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return Flowing(text.str());
}

// Page `number` (from 1) of the in-program manual as a reader sees it: its lines one after
// another, without the colour marks.
std::string ManualPage(int number) {
  std::string text;
  for (const editor::data::ManualLine& line :
       editor::data::ManualPages()[size_t(number - 1)].lines) {
    for (const char* p = line.text; *p; ++p) {
      if (*p == '^') {
        ++p;
      } else {
        text += *p;
      }
    }
    text += ' ';
  }
  return Flowing(text);
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A soundtrack of `patterns` patterns at `speed` from its first row, a note at the start of
// each pattern.
TestSong SteadySong(int patterns, int speed) {
  TestSong song;
  song.AddPatterns(patterns);
  for (int p = 0; p < patterns; ++p) song.Note(p, 0, 0, uint8_t(49 + p));
  if (speed != 6) song.Effect(0, 1, 0, uint8_t(speed << 4));
  for (int p = 0; p < patterns; ++p) song.header.orderEntry(p) = uint8_t(p);
  song.header.orderEntry(patterns) = song::kOrderStop;
  return song;
}

// The seconds `info` gives for a soundtrack.
double InfoSeconds(const ScratchDir& dir, const TestSong& song) {
  WriteFile(dir / "song.trk", song.Bytes());
  ToolRun run = RunNotewright({"info", "song.trk"}, dir.Path());
  std::smatch match;
  if (run.status != 0 ||
      !std::regex_search(run.out, match, std::regex(R"(Length: +[0-9]+ rows, ([0-9.]+) s)"))) {
    ADD_FAILURE() << "info: " << run.out << run.err;
    return 0;
  }
  return std::stod(match[1]);
}

MidiFileContents Exported(const ScratchDir& dir, const TestSong& song,
                          const std::vector<std::string>& options) {
  WriteFile(dir / "song.trk", song.Bytes());
  std::vector<std::string> arguments = {"export", "song.trk", "song.mid"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  EXPECT_EQ(RunNotewright(arguments, dir.Path()).status, 0);
  return ReadMidiFile(ReadFile(dir / "song.mid"));
}

// The peak of the demonstration song's render, in dBFS.
double DemoPeakDbfs(const ScratchDir& dir) {
  EXPECT_EQ(RunNotewright({"render", NOTEWRIGHT_DEMO_SONG, "demo.wav"}, dir.Path()).status, 0);
  const std::vector<uint8_t> wav = ReadFile(dir / "demo.wav");
  int peak = 0;
  for (size_t at = 44; at + 1 < wav.size(); at += 2) {
    peak = std::max(peak, std::abs(int(int16_t(wav[at] | wav[at + 1] << 8))));
  }
  return 20 * std::log10(peak / 32767.0);
}

TEST(DocsFigures, EveryFigureIsTheProgramsOwn) {
  ScratchDir dir;
  // The timer's tick and the tempo at speed 6, both from info's seconds over many rows.
  const double tickSeconds = InfoSeconds(dir, SteadySong(2, 15)) / (2 * 64 * 15);
  const double bpm6 = 60 / (4 * InfoSeconds(dir, SteadySong(4, 6)) / (4 * 64));
  const MidiFileContents musical = Exported(dir, SteadySong(2, 6), {});
  const MidiFileContents exact = Exported(dir, SteadySong(2, 6), {"--exact"});
  ASSERT_TRUE(musical.ok && exact.ok);
  ASSERT_EQ(musical.messages.size(), exact.messages.size());
  // info and the export agree on the tempo.
  EXPECT_EQ(Format("%.2f", 60e6 / musical.tempo), Format("%.2f", bpm6));
  // The notes on row 0 of the two patterns: a pattern's length in ticks.
  std::vector<uint64_t> noteTicks;
  for (const TimedBytes& m : musical.messages) {
    if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) noteTicks.push_back(m.tick);
  }
  ASSERT_EQ(noteTicks.size(), 2u);
  const uint64_t patternTicks = noteTicks[1] - noteTicks[0];
  const double exactTickSeconds = exact.tempo / 1e6 / exact.division;
  const double tickDifference = std::fabs(exactTickSeconds / (32768.0 / 1193182) - 1);
  EXPECT_LT(tickDifference * 60e6, 0.003);  // "under 0.003 us in a minute"
  const double peak = DemoPeakDbfs(dir);

  // The speed list's labels: four rows of one tick more than the player plays, cut to whole
  // beats a minute.
  for (int digit = 1; digit < 16; ++digit) {
    const std::string label(song::kSpeedLabels[size_t(digit)]);
    const int labelled = std::stoi(label.substr(label.find(':') + 1));
    EXPECT_EQ(labelled, int(60 / (4 * (digit + 1) * tickSeconds))) << label;
  }

  auto count = [](auto name) {
    int types = 0;
    while (name(uint8_t(types)).rfind("type ", 0) != 0) ++types;
    return types;
  };
  auto word = [](int n) {
    static const char* const kWords[] = {"none", "one",   "two",   "three", "four", "five",
                                         "six",  "seven", "eight", "nine",  "ten"};
    return n >= 0 && n <= 10 ? std::string(kWords[n]) : std::to_string(n);
  };

  const std::string readme = SourceFile("README.md");
  const std::string manualPage = SourceFile("data/notewright.1");
  const std::string exportHelp = Flowing(HelpText("export"));
  const std::string renderHelp = Flowing(HelpText("render"));
  struct Figure {
    const std::string& document;
    const char* where;
    std::string phrase;
  } figures[] = {
      {readme, "README", "(" + Format("%.2f", tickSeconds * 1000) + " ms a tick)"},
      {readme, "README", "(" + Format("%.2f", bpm6) + " BPM at speed 6)"},
      {readme, "README",
       "each interrupt " + std::to_string(musical.division / 24) + " ticks (" +
           std::to_string(musical.division) + " ticks a quarter at speed 6)"},
      {readme, "README",
       "(a " + std::to_string(song::kRows) + "-row pattern is " +
           (patternTicks == 4 * 4 * uint64_t(musical.division) ? "four" : "not four") +
           " bars of 4/4)"},
      {readme, "README",
       std::to_string(exact.division) + " ticks per quarter note at " +
           std::to_string(exact.tempo) + " microseconds per quarter note"},
      {readme, "README", "by " + Format("%.1e", tickDifference) + " of its length"},
      {readme, "README", "but at " + Format("%.2f", 60e6 / exact.tempo) + " BPM"},
      {readme, "README", "the demonstration song peaks at " + Format("%.1f", peak) + " dBFS"},
      {readme, "README", "\"" + std::string(song::kSpeedLabels[6]) + "\" and so on"},
      {manualPage, "notewright(1)",
       "(" + std::to_string(exact.division) + " ticks a quarter note at " +
           std::to_string(exact.tempo) + " microseconds)"},
      {manualPage, "notewright(1)",
       "(the demonstration song peaks at " + Format("%.1f", peak) + " dBFS)"},
      {exportHelp, "export --help", "(" + Format("%.0f", bpm6) + " BPM at speed 6)"},
      {exportHelp, "export --help",
       "(" + std::to_string(exact.division) + " ticks per quarter note at " +
           std::to_string(exact.tempo) + " microseconds per quarter note"},
      {renderHelp, "render --help",
       "(the demonstration song peaks at " + Format("%.1f", peak) + " dBFS)"},
      {ManualPage(2), "manual page 2",
       word(count(ReverbTypeName)) + " reverb and " + word(count(ChorusTypeName)) +
           " chorus types, " + word(song::kDrumSetCount) + " GS drum sets"},
      {ManualPage(2), "manual page 2",
       std::to_string(song::kTracks) + " tracks, shared out over the " +
           std::to_string(song::kChannels) + " MIDI channels"},
      {ManualPage(6), "manual page 6",
       "(6 is " + Format("%.0f", bpm6) + " bpm at four rows a beat)"},
      {ManualPage(3), "manual page 3",
       std::to_string(song::kTracks) + " tracks side by side, each " + std::to_string(song::kRows) +
           " rows long"},
      {ManualPage(3), "manual page 3",
       "at most " + std::to_string(song::kChannels) + " instruments sound at the same time"},
      {ManualPage(3), "manual page 3",
       "up to " + std::to_string(song::kPatterns) + " patterns and plays up to " +
           std::to_string(song::kPatternPlaySlot) + " entries"},
  };
  for (const Figure& figure : figures) {
    EXPECT_NE(figure.document.find(Flowing(figure.phrase)), std::string::npos)
        << figure.where << " does not say: " << figure.phrase;
  }
}

// The largest input the tools read, as the README and the manual page give it: a file of that
// many bytes is read (and refused for what it holds), one byte more is refused for its size.
TEST(DocsFigures, TheLargestInputIsTheDocumentsOwn) {
  std::smatch match;
  const std::string readme = SourceFile("README.md");
  ASSERT_TRUE(std::regex_search(readme, match, std::regex(R"(of at most ([0-9]+) bytes)")));
  const std::string limit = match[1];
  EXPECT_NE(SourceFile("data/notewright.1").find("of at most " + limit + " bytes"),
            std::string::npos);
  ScratchDir dir;
  for (uintmax_t size : {uintmax_t(std::stoull(limit)), uintmax_t(std::stoull(limit)) + 1}) {
    SCOPED_TRACE(size);
    WriteFile(dir / "big.trk", {});
    std::filesystem::resize_file(dir / "big.trk", size);
    ToolRun run = RunNotewright({"info", "big.trk"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    const bool tooLarge = run.err.find("too large") != std::string::npos;
    EXPECT_EQ(tooLarge, size > std::stoull(limit)) << run.err;
  }
}

}  // namespace
}  // namespace cli::testing
