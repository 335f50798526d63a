/*
 * Holds the help text of each command-line tool and picks one by the tool's name. Passages that
 * several tools share are macros, not constants, because the compiler joins only adjacent string
 * literals. The playback tools end with both passages and info with the exit status alone, while
 * ports and midi-test use neither. The numbers in the texts are plain words that nothing here ties
 * to the code applying them, so a changed default or limit has to be changed here too.
 */
#include <string>

#include "cli/tools.h"

namespace cli {
namespace {

// Continues the option list of the text before it, so it opens without a blank line, and that text
// must end in a newline. As an example of the loop rule, take entries 0, 1 and a Go-to back to
// entry 1, with --loops 3: pattern 0 plays once and pattern 1 three times, 64 + 192 rows, and the
// third jump back is where playback stops. A Go-to that points forward is no loop but an illegal
// jump.
#define NW_PLAYBACK_OPTIONS                                                                  \
  "  --from ENTRY      start at this structure entry (0 to 127) instead of entry 0\n"        \
  "  --pattern N       play pattern N alone, as the pattern editor does (entry 127,\n"       \
  "                    transpose 0, the pattern repeating)\n"                                \
  "  --loops N         play a looping song N times (default 1), then stop\n"                 \
  "  --max-seconds S   stop after S seconds of music at the latest\n"                        \
  "  --gm, --gs        select programs as General MIDI (plain program numbers) or as the\n"  \
  "                    AWE32's GS set (variation banks); by default as the file was saved\n" \
  "\n"                                                                                       \
  "Playback starts at entry 0 (or --from), follows the structure and ends at its Stop\n"     \
  "entry. A loop counts each time playback, having played at least one row, goes back:\n"    \
  "through a Go-to entry, or, for a pattern alone, to its row 0 again. When the loop that\n" \
  "reaches --loops is due, playback stops instead (every note released), before that\n"      \
  "row sounds. Numbers are decimal, or hexadecimal written with 0x (info lists entries in\n" \
  "hexadecimal).\n"

// Brings its own leading blank line, so it can follow an option list or a paragraph directly.
// Ctrl+C raises SIGINT, signal 2, hence 130.
#define NW_EXIT_STATUS                                                                   \
  "\n"                                                                                   \
  "Exit status: 0 done; 1 the file cannot be read or is refused, or playback meets an\n" \
  "illegal jump (\"Don't jump to illegal position!\"); 2 bad usage; 128 + the signal\n"  \
  "that stopped it (130 for Ctrl+C).\n"

// For entries 0, 1 and a Go-to back to 1, one pass is 128 rows; at speed 6 that is 768 timer
// interrupts of 32768/1193182 s, about 21.1 s.
constexpr const char* kInfoHelp =
    "Usage: notewright info SONG.TRK\n"
    "\n"
    "Shows a soundtrack's title, composer, date, pattern count, its structure as the\n"
    "structure editor lists it, the reverb and chorus types, the instrument set it was\n"
    "saved with, and how long it plays from entry 0 to its Stop entry (for a song that\n"
    "loops: one pass, to the Go-to entry that takes it back).\n" NW_EXIT_STATUS;

// 24 clocks for four rows make 6 clocks a row, so at speed 6 one clock falls on each timer
// interrupt. Six clocks are also the unit of MIDI's song position, which is why that can be given
// in rows.
constexpr const char* kPlayHelp =
    "Usage: notewright play SONG.TRK [options]\n"
    "\n"
    "Plays a soundtrack in real time, as the editor does: the same player, timer rate and\n"
    "MIDI output (NOTEWRIGHT_MIDI_OUT, NOTEWRIGHT_SOUNDFONT; the embedded synthesizer by\n"
    "default). Ctrl+C stops it cleanly.\n"
    "\n"
    "  --clock           send MIDI clock and transport (also NOTEWRIGHT_MIDI_CLOCK=on):\n"
    "                    24 clocks a beat of four rows at the speed in force, Start at\n"
    "                    entry 0, the song position (in rows) and Continue at --from or\n"
    "                    --pattern, Stop at the end\n" NW_PLAYBACK_OPTIONS NW_EXIT_STATUS;

// The tempo figures follow from the timer. Four rows at speed 6 are 24 interrupts, 0.6591 s, which
// makes 91 beats a minute. For --exact, 521 interrupts last 14308067 microseconds to within a
// thousandth of one, so a whole-number tempo keeps one tick per interrupt without noticeable
// drift, and it still fits the three bytes of a tempo event.
constexpr const char* kExportHelp =
    "Usage: notewright export SONG.TRK OUT.mid [options]\n"
    "\n"
    "Writes the MIDI bytes the player sends as a Standard MIDI File (format 0), every\n"
    "message with its status byte, the GS reverb and chorus messages as system exclusive\n"
    "events. A beat is four rows at the song's starting speed (the speed of the first row\n"
    "played: 6, or that row's speed digit), so bars and beats in a sequencer fall on the\n"
    "pattern's rows; the tempo says that speed (91 BPM at speed 6), and a tempo change now\n"
    "and then keeps every event within 0.25 ms of its real time.\n"
    "\n"
    "  --exact           one MIDI tick per timer interrupt instead (521 ticks per quarter\n"
    "                    note at 14308067 microseconds per quarter note, one tick every\n"
    "                    32768/1193182 s): the timer's own grid, for comparing runs\n"
    "  --raw             write instead one line per timer interrupt that sent bytes,\n"
    "                    \"N: 90 3C 68 ...\" (0 for what the start sends, n for the n-th\n"
    "                    interrupt after it)\n"
    "  --gm-from-mt32    for a song saved for the MT-32: its programs and rhythm keys as\n"
    "                    the nearest General MIDI sounds, the MT-32's bend range of 12\n"
    "                    semitones set first, and no GS messages (an MT-32 ignores "
    "them)\n" NW_PLAYBACK_OPTIONS NW_EXIT_STATUS;

// --normalize needs two passes because the peak is not known until the last sample has been made.
// A song peaking at -15.2 dBFS and brought to -1 is raised by 14.2 dB, about 5.1 times in
// amplitude. The -80 dBFS of the ending is a ten-thousandth of full scale, some three steps of a
// 16-bit sample.
constexpr const char* kRenderHelp =
    "Usage: notewright render SONG.TRK OUT.wav [options]\n"
    "\n"
    "Renders the soundtrack with the embedded synthesizer into a 16-bit stereo WAV file,\n"
    "without waiting for real time. After the last message it goes on until the notes'\n"
    "release and the reverb have died away (50 ms below -80 dBFS), 30 seconds at most.\n"
    "\n"
    "The level is the synthesizer's own unless asked otherwise (the demonstration song\n"
    "peaks at -15.2 dBFS). A song saved for the MT-32 plays its timbres and rhythm keys as\n"
    "the nearest General MIDI sounds, with the MT-32's bend range and reverb.\n"
    "\n"
    "  --rate HZ         sample rate, 8000 to 96000 (default 48000)\n"
    "  --gain DB         every sample louder (or, below 0, softer) by DB decibels, -60 to\n"
    "                    60; what goes beyond full scale is clipped\n"
    "  --normalize [DBFS]\n"
    "                    the peak brought to DBFS, -60 to 0 (default -1): the song is\n"
    "                    rendered twice, once to find its peak\n"
    "  --jobs N          threads that render the voices (default: one per core, at most\n"
    "                    8); the samples are those of one thread\n" NW_PLAYBACK_OPTIONS
        NW_EXIT_STATUS;

constexpr const char* kPortsHelp =
    "Usage: notewright ports [--json]\n"
    "\n"
    "Lists the MIDI ports of this computer, one a line: the direction (out: the program's\n"
    "MIDI can go there; in: MIDI comes from there), the kind (synth, jack, alsa) and the\n"
    "name, with a JACK port's aliases (PipeWire names ALSA devices that way). An output's\n"
    "name, or a part of it, is what NOTEWRIGHT_MIDI_OUT takes after jack: or alsa:; an\n"
    "exact name wins over a part. Lines starting with # say why a kind is missing. It asks\n"
    "a running JACK server and never starts one.\n"
    "\n"
    "  --json            the same as one JSON object: \"ports\" (kind, direction, name,\n"
    "                    the NOTEWRIGHT_MIDI_OUT setting of an output, a JACK port's\n"
    "                    aliases, an ALSA port's client:port address) and \"notes\"\n";

// Has an exit status section of its own because 1 means something else here. The grid is 24 * 6 =
// 144 interrupts, about 4 s. A constant delay counts as latency, not as error: arrivals 5, 5 and 7
// ms late give a latency of 5 ms and errors of 0, 0 and 2 ms.
constexpr const char* kMidiTestHelp =
    "Usage: notewright midi-test OUT IN\n"
    "\n"
    "Sends a row grid of notes and clocks (24 rows at speed 6, a clock every timer\n"
    "interrupt) from a JACK client of its own into the JACK MIDI port OUT, receives it from\n"
    "the port IN with a second client, and prints as a table the latency (the median of\n"
    "arrival minus sending) and the p50, p99 and largest timing error of the events against\n"
    "that, in frames and milliseconds. Connect OUT and IN by a loopback: a cable from an\n"
    "interface's MIDI out to its in, or a JACK client that passes MIDI through. Names as\n"
    "`notewright ports` lists them, or a part. It needs a running JACK server and never\n"
    "starts one.\n"
    "\n"
    "Exit status: 0 every event came back; 1 no JACK server, a port not found, or events\n"
    "lost; 2 bad usage.\n";

}  // namespace

// The names must match exactly, case included. A new tool needs its text above and a line here.
const char* HelpText(const std::string& name) {
  if (name == "info") return kInfoHelp;
  if (name == "play") return kPlayHelp;
  if (name == "export") return kExportHelp;
  if (name == "render") return kRenderHelp;
  if (name == "ports") return kPortsHelp;
  if (name == "midi-test") return kMidiTestHelp;
  // An unknown name gives an empty string, not null, so the result can be printed or compared
  // without a null check.
  return "";
}

}  // namespace cli
