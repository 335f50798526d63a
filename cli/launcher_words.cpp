/*
 * Sorts the launcher's words into a single request in one pass from left to right. Help and
 * version count only as the first word and end the parse there. Every other word is classed by the
 * first test it passes, and a word that passes none, or a second soundtrack, turns the whole
 * request into a refusal. An edit-distance search over the command names supplies the refusal's
 * hint. One test asks the file system, so the same word can be read differently in another
 * directory.
 */
#include "cli/launcher_words.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace cli {
namespace {

// The order settles ties: CloseCommandName keeps the earlier of two equally close names.
constexpr std::array<const char*, 7> kCommandNames = {"info",  "play",      "export", "render",
                                                      "ports", "midi-test", "help"};

// Looks at the spelling alone, so a song that does not exist still counts as one and the failure
// is reported when it is opened. Only a to z are folded, whatever the locale.
bool EndsWithTrk(const std::string& word) {
  if (word.size() < 4) return false;
  std::string end = word.substr(word.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  return end == ".TRK";
}

// The link itself is examined, not its target, so a dangling link counts as existing. The
// error_code overload keeps a failed lookup from throwing.
bool NamesSomething(const std::string& word) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(word, ignored));
}

// Counts insertions, deletions and substitutions with one row of the usual table: before step i,
// row[j] is the distance from the first i - 1 letters of `a` to the first j of `b`. Swapped
// letters cost two, so "paly" is 2 away from "play".
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before the overwrite, because the next column needs the previous row's value as its
      // diagonal.
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Starts from a fresh request, so options and a song gathered before the bad word are dropped.
LauncherRequest Refuse(std::string error, std::string hint = "") {
  LauncherRequest request;
  request.action = LauncherAction::Refused;
  request.error = std::move(error);
  request.hint = std::move(hint);
  return request;
}

}  // namespace

std::string CloseCommandName(const std::string& word) {
  std::string best;
  // One more than the two edits allowed, since the test below is strict. Case counts as a
  // difference: "PLAY" is 4 away from "play" and gets no hint.
  size_t bestDistance = 3;
  for (const char* name : kCommandNames) {
    size_t distance = EditDistance(word, name);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = name;
    }
  }
  return best;
}

LauncherRequest ParseLauncherWords(const std::vector<std::string>& words) {
  LauncherRequest request;
  if (!words.empty()) {
    const std::string& first = words[0];
    if (first == "--help" || first == "-h" || first == "help") {
      request.action = LauncherAction::Help;
      return request;
    }
    if (first == "--version") {
      request.action = LauncherAction::Version;
      return request;
    }
  }
  for (const std::string& word : words) {
    // The order of these tests matters. An absolute path such as /home/me/SONG.TRK also starts
    // with a slash, so the soundtrack test has to come before the option test.
    if (word == "--terminal") {
      request.terminal = true;
    } else if (EndsWithTrk(word) || NamesSomething(word)) {
      // An empty path can stand for "none yet" because an empty word passes neither soundtrack
      // test.
      if (!request.songPath.empty()) {
        return Refuse("one soundtrack at a time: both " + request.songPath + " and " + word +
                      " are named");
      }
      request.songPath = word;
    } else if (!word.empty() && word[0] == '/') {
      request.editorArguments.push_back(word);
    } else if (!word.empty() && word[0] == '-') {
      return Refuse("unknown option '" + word + "'");
    } else {
      std::string close = CloseCommandName(word);
      return Refuse("'" + word + "' is neither a command nor a soundtrack file",
                    close.empty() ? "" : "Did you mean 'notewright " + close + "'?");
    }
  }
  return request;
}

const char* LauncherHelpText() {
  // One string literal, so the caller must not free it. Its commands and options are written out
  // by hand: a change to kCommandNames or to the parsing above has to be repeated here.
  return "Usage: notewright [SONG.TRK] [/MIDI3x0] [/GM] [/MT32] [/X]\n"
         "       notewright COMMAND SONG.TRK [options]\n"
         "\n"
         "Without a command, starts the Notewright editor in its window: through the setup's\n"
         "batch file notewrit.bat when the current directory holds one, otherwise on the\n"
         "AWE32 path (the embedded synthesizer). A soundtrack named on the command line is\n"
         "loaded at start-up; the editor then works in that soundtrack's directory.\n"
         "Without a display it runs in the terminal instead.\n"
         "\n"
         "Editor options:\n"
         "  --terminal        draw in this terminal (80 x 50 characters or more), not a window\n"
         "  /MIDI3x0          an external MPU-401 at port 0x3x0 (x a digit: /MIDI330 is 0x330)\n"
         "  /GM               the General MIDI instrument set\n"
         "  /MT32             the MT-32 instrument set, on the MPU-401 path\n"
         "  /X                the MPU-401 path at 0x330 with the GS instrument set\n"
         "\n"
         "Commands (each takes --help):\n"
         "  info SONG.TRK               what the soundtrack holds, and how long it plays\n"
         "  play SONG.TRK               play it in real time, with a progress line\n"
         "  export SONG.TRK OUT.mid     write it as a Standard MIDI File\n"
         "  render SONG.TRK OUT.wav     render the embedded synthesizer's audio to a WAV file\n"
         "  ports                       the MIDI ports of this computer, by name\n"
         "  midi-test OUT IN            latency and timing of a MIDI loopback (JACK)\n"
         "\n"
         "Environment:\n"
         "  NOTEWRIGHT_MIDI_OUT   where the MIDI goes: synth (default), alsa[:NAME],\n"
         "                        jack[:NAME] or none (NAME as `ports` lists it, or a part)\n"
         "  NOTEWRIGHT_MIDI_IN    a MIDI keyboard: jack[:NAME] or alsa[:NAME]\n"
         "  NOTEWRIGHT_RECORD_NOTE_OFFS  cut: a live take records note-offs as cuts\n"
         "  NOTEWRIGHT_AUDIO      the synthesizer's audio: auto (default), jack or sdl\n"
         "  NOTEWRIGHT_SOUNDFONT  another .sf2 file for the embedded synthesizer\n"
         "  NOTEWRIGHT_MIDI_CLOCK on: MIDI clock and transport out with the music\n"
         "  NOTEWRIGHT_SYNC       in: the editor follows the MIDI input's clock and transport\n"
         "  NOTEWRIGHT_KEYS       positions: note keys by their place on a US keyboard\n"
         "  NOTEWRIGHT_PREVIEW    hold: a previewed note sounds on after its key is let go\n"
         "  NOTEWRIGHT_DRIVE      a script that drives the program without a window\n"
         "  NOTEWRIGHT_FRONTEND   terminal (as --terminal) or window (never the terminal)\n"
         "\n"
         "In a terminal, keys it cannot send have stand-ins: Ctrl+J for Ctrl+Enter, Alt with\n"
         "Ins, Del, Home, End, PgUp, PgDn or an arrow for Shift with it; without the kitty\n"
         "keyboard protocol F11 and F12 for Shift+F1 and Shift+F2, and F4 holds Alt down.\n"
         "\n"
         "  --help, -h, help      this text\n"
         "  --version             the version\n"
         "\n"
         "Exit status: the editor's; for the commands 0 done, 1 the file cannot be read or is\n"
         "refused, 2 bad usage, 128 + the signal that stopped a run (130 for Ctrl+C).\n"
         "See notewright(1).\n";
}

}  // namespace cli
