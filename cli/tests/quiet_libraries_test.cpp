// The host libraries keep their own log lines to themselves: a start without a sound card,
// without a JACK server, without an ALSA sequencer or with a broken SoundFont says what went
// wrong in lines of the program's own, and libjack never starts a server.
#include <gtest/gtest.h>

#include <sstream>

#include "test_song.h"

namespace cli::testing {
namespace {

TEST(QuietLibraries, EveryLineOnStandardErrorIsTheProgramsOwn) {
  ScratchDir dir;
  TestSong song;
  song.AddPatterns(1);
  song.Note(0, 0, 0, 61);
  song.Order({0, song::kOrderStop});
  WriteFile(dir / "song.trk", song.Bytes());
  WriteFile(dir / "broken.sf2", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  // SDL's ALSA driver on a card that does not exist is what a machine without sound hardware
  // sees; a JACK server name nobody runs, with libjack free to start one, is a machine without
  // a server.
  const std::vector<std::string> noCard = {"SDL_AUDIODRIVER=alsa", "ALSA_CARD=NoSuchCard"};
  const std::vector<std::string> noServer = {"-u", "JACK_NO_START_SERVER",
                                             "JACK_DEFAULT_SERVER=notewright-nobody",
                                             "NOTEWRIGHT_MIDI_OUT=jack"};
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    const char* expected;  // a line of ours that says why
  } cases[] = {
      {"no sound card", noCard, {"play", "song.trk", "--max-seconds", "0.1"}, "audio device"},
      {"no JACK server", noServer, {"play", "song.trk"}, "no JACK server is running"},
      {"broken SoundFont",
       {"NOTEWRIGHT_SOUNDFONT=broken.sf2"},
       {"render", "song.trk", "out.wav"},
       "is not a SoundFont"},
      {"broken SoundFont while playing",
       {"NOTEWRIGHT_SOUNDFONT=broken.sf2"},
       {"play", "song.trk", "--max-seconds", "0.1"},
       "is not a SoundFont"},
      {"no ALSA sequencer or one",
       {"NOTEWRIGHT_MIDI_OUT=alsa:no-such-port"},
       {"play", "song.trk"},
       "ALSA MIDI output is unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run = RunNotewright(c.arguments, dir.Path(), c.environment);
    std::istringstream lines(run.err);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_EQ(line.rfind("notewright " + c.arguments[0] + ": ", 0), 0u) << line;
    }
    EXPECT_GE(count, 1);
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("ALSA lib"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("jack"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace cli::testing
