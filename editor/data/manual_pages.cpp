// The manual: eleven pages, turned with PgDn and PgUp in the viewer of the main menu.
#include "editor/data/manual_pages.h"

#include <array>

namespace editor::data {
namespace {

using enum ManualLineKind;

// In the text of all the pages a caret and a letter open a highlight and ^. closes it. The letters
// follow a convention kept by hand: ^g marks keys to press, ^n people, ^r limits and words the
// screen shows. New text should keep to it, or the same thing will look different from page to
// page.
constexpr ManualLine kWelcome[] = {
    {Title, "N O T E W R I G H T"},
    {Title, "USER'S MANUAL"},
    {Centred, "^la tracker for MIDI music^."},
    {Body, "Welcome! Notewright is a music editor of the kind called a"},
    {Body, "^wtracker^.. You write your music in ^wpatterns^.: grids of notes"},
    {Body, "that run from top to bottom, one column for every track, like"},
    {Body, "a piano roll turned on its side. Put the patterns in order"},
    {Body, "and your ^wsoundtrack^. is ready to play, to save and to share."},
    {Heading, "Why MIDI?"},
    {Body, "Notewright makes no sound of its own: it speaks ^wMIDI^., the"},
    {Body, "language every synthesizer understands. So your song plays on"},
    {Body, "the best instrument at hand: the GS synthesizer built into"},
    {Body, "the program, a sound module on ALSA or JACK, or the keyboard"},
    {Body, "on your desk. A song stays small, and sounds as good as the"},
    {Body, "instrument that plays it."},
    {Body, "Turn the pages with ^gPgDn^. and ^gPgUp^. (or ^gDown^. and ^gUp^.);"},
    {Body, "^gEsc^. takes you back to your music."},
};

// The mark "^d*^. " takes two columns on the screen, so the line that continues the last item
// starts with two spaces to stand under its text. /X is the short form of one case of /MIDI3x0:
// with x = 3 that is port 330. The tool names are typed here by hand and have to match the words
// that IsToolName in cli/tools.cpp accepts.
constexpr ManualLine kDevices[] = {
    {Title, "Sound devices and features"},
    {Heading, "Where the music goes"},
    {Body, "^wAWE32^. (the usual start): the embedded GS synthesizer, with"},
    {Body, "its reverbs, choruses and drum sets; nothing to set up."},
    {Body, "^bnotewright-setup^. asks for your device; ^bnotewrit.bat^. keeps it."},
    {Body, "^w/MIDI3x0^. (x 0 to 9) or ^w/X^. (330): an MPU-401 for an outside"},
    {Body, "GS, GM or MT-32 device; ^w/GM^. and ^w/MT32^. choose its sound lists."},
    {Body, "^bNOTEWRIGHT_MIDI_OUT^. sends its bytes to the synthesizer, to"},
    {Body, "^balsa:NAME^. or ^bjack:NAME^. (a port whose name holds NAME)."},
    {Heading, "What you get"},
    {Body, "^d*^. 32 tracks, shared out over the 16 MIDI channels"},
    {Body, "^d*^. reverb, chorus and pan for every track of every pattern"},
    {Body, "^d*^. eight reverb and eight chorus types, nine GS drum sets"},
    {Body, "^d*^. volume, pan, bend and modulation for every channel"},
    {Body, "^d*^. mute, solo, and trace: the cursor follows the music"},
    {Body, "^d*^. a window that scales; ^gAlt+Enter^. for the full screen"},
    {Body, "^d*^. ^bnotewright play^., ^bexport^., ^brender^. and ^binfo^. for songs"},
    {Body, "  outside the editor; each tells more with ^b--help^."},
};

// The limits on this page are plain text, so a change to them in the program has to be repeated
// here. The two about length count different things: 64 is the number of distinct patterns, 127
// the number of entries in the list. A song with 10 patterns can therefore still fill all 127
// entries by repeating them. One pattern has 32 * 64 = 2048 cells.
constexpr ManualLine kMusic[] = {
    {Title, "How a soundtrack is built"},
    {Body, "A soundtrack is a list of patterns, played one after another."},
    {Body, "Think of a pattern as a page of score: ^w32 tracks^. side by"},
    {Body, "side, each ^w64 rows^. long, read from top to bottom."},
    {Body, "Each row of a track holds a cell: a note, a command that"},
    {Body, "shapes the sound, both, or nothing at all."},
    {Heading, "Tracks and instruments"},
    {Body, "Every track of a pattern has its own instrument, velocity,"},
    {Body, "reverb, chorus and pan: a melody on one track, its chords on"},
    {Body, "the next three, the drums on a few more. MIDI has 16"},
    {Body, "channels, so at most ^r16 instruments^. sound at the same time."},
    {Body, "Tracks of one instrument share a channel: 32 tracks fit."},
    {Heading, "Patterns and files"},
    {Body, "A soundtrack holds up to ^r64 patterns^. and plays up to 127"},
    {Body, "entries of them; one pattern may come back as often as you"},
    {Body, "like. Songs are ^b.TRK^. files in the folder you started from:"},
    {Body, "^gEsc^. opens the menu, with Load and Save Soundtrack."},
};

// Numbers here are hexadecimal, so a transpose of one octave, 12 semitones, is typed as 0C. The
// channel labels run past 9 with letters instead: C1 to C9, then CA for channel 10 up to CG for
// channel 16. The description of the screen breaks off at the end of this page and goes on in
// kScreen, so the two have to stay neighbours in kPages.
constexpr ManualLine kStructure[] = {
    {Title, "The structure editor"},
    {Body, "The program starts here, in the box at the top left. Each"},
    {Body, "line is an entry: its number, its pattern's name and a"},
    {Body, "transpose (^g+^. up, ^g-^. down, in semitones, in hex)."},
    {Body, "Type a pattern number in hex or step with ^g+^. and ^g-^.; ^gIns^."},
    {Body, "inserts an entry, ^gDel^. takes one out. To repeat a pattern,"},
    {Body, "list it again. ^gRight^. moves to the transpose column."},
    {Body, "The list ends in ^rStop!^., where the music ends, or in ^rGo to^.,"},
    {Body, "which jumps back to an earlier entry: the song restarts there"},
    {Body, "and plays for ever. ^gg^. and ^gs^. switch between the two."},
    {Body, "^gEnter^. names a pattern; ^gCtrl+Enter^. opens it for editing."},
    {Heading, "The screen, first part"},
    {Body, "The grey panel at the top holds the structure box on the left"},
    {Body, "and, to its right, the rows ^wV^., ^wP^., ^wR^. and ^wC^.: the volume,"},
    {Body, "pan, reverb and chorus of the 16 MIDI channels, ^wC1^. to ^wCG^.,"},
    {Body, "as the player sends them. Below them are the song's title,"},
    {Body, "composer and date."},
};

// Highlights do not nest and do not run on to the next line. The closing remark shows both: each
// of its two lines opens ^l again, and after the key name in the second one ^l, not ^., brings the
// remark's own colour back. With ^. there, the rest of the sentence would fall back to the normal
// colour.
constexpr ManualLine kScreen[] = {
    {Title, "The screen, second part"},
    {Body, "The middle of the screen shows a pattern, eight tracks at a"},
    {Body, "time, with the five settings of each track under its rows."},
    {Body, "The ^winfo box^. at the bottom left names the file and its size,"},
    {Body, "the pattern, the reverb and chorus types and the free memory."},
    {Body, "The ^wnote meter^. at the bottom right lights a bar for every"},
    {Body, "track that strikes a note; the louder, the higher the bar."},
    {Body, "The first two lines of the grey panel report trouble: a jump"},
    {Body, "the player cannot make, or more instruments than channels."},
    {Heading, "Making a new pattern"},
    {Body, "^gShift+Ins^. makes a new, empty pattern and puts it in the"},
    {Body, "structure at the cursor. ^gIns^. puts in the newest pattern once"},
    {Body, "more (on an empty soundtrack it makes pattern 00 first)."},
    {Body, "Then ^gCtrl+Enter^. opens the pattern under the cursor."},
    {Body, "^lA pattern stays in memory when its entry is deleted; only^."},
    {Body, "^lerasing the soundtrack (^gShift+E^l) frees it again.^."},
};

// The sample cell 3A40 A-4 reads as speed 3, command A, parameters 40 and note A-4; kKeys lists
// command A as volume up. The speed example fixes the tick rate: 91 beats * 4 rows * 6 ticks is
// 2184 ticks a minute, about 36.4 a second, so speed 3 gives 182 bpm. The seven white and five
// black keys make one octave of 12 notes, which is why the octave is set apart with 0 to 7.
constexpr ManualLine kPatternEditor[] = {
    {Title, "The pattern editor"},
    {Body, "A cell reads like ^b3A40 A-4^.: a ^wspeed^. digit, a ^wcommand^. digit,"},
    {Body, "two ^wparameter^. digits and the ^wnote^.. Digits are hexadecimal."},
    {Body, "The letter keys play like a piano: ^ga s d f g h j^. are white"},
    {Body, "keys, ^gw e t y u^. black ones. On a note, ^g0^. to ^g7^. set its"},
    {Body, "octave; ^g=^. cuts the sound, ^gSpace^. or ^g-^. lets it ring on."},
    {Body, "A speed of ^g1^. to ^gF^. sets the ticks a row lasts from its row on"},
    {Body, "(6 is 91 bpm at four rows a beat), 0 keeps it. On any digit"},
    {Body, "^gEnter^. lists its values: nothing to learn by heart."},
    {Body, "^gTab^. and ^gShift+Tab^. jump between tracks, ^gF5^. to ^gF9^. down"},
    {Body, "the rows, ^gShift+Left^. and ^gShift+Right^. to other patterns."},
    {Heading, "Track settings"},
    {Body, "^gCtrl+Enter^. moves to the five settings of the track:"},
    {Body, "^wI^.nstrument, ^wV^.elocity, ^wR^.everb, ^wC^.horus and ^wP^.an. Type hex"},
    {Body, "digits, step with ^g+^. and ^g-^., or open a list with ^gEnter^. (or"},
    {Body, "^gI^., ^gV^., ^gR^., ^gC^., ^gP^., and ^gD^. for drum sets); ^gEsc^. goes back."},
    {Body, "Each pattern keeps its own, sent as the pattern starts."},
};

// The key for the star is a single backslash, doubled in the source because C++ needs it so. The
// quoted message is split over two lines, so its highlight is closed and opened again at the
// break. As an example of what the star costs: three starred melodic tracks hold three channels,
// which leaves 13 for everything else, channel 10 of the drums among them.
constexpr ManualLine kPlayer[] = {
    {Title, "The player and MIDI channels"},
    {Body, "At every row the player shares the 16 MIDI channels out among"},
    {Body, "the tracks: tracks with the ^wsame instrument^. share a channel,"},
    {Body, "and drum tracks all play on channel 10. That is how 32 tracks"},
    {Body, "fit on 16 channels."},
    {Body, "A controller acts on a whole channel: pan, reverb, chorus,"},
    {Body, "volume, bend and modulation. When two tracks on one channel"},
    {Body, "ask for different pans, the channel swings between the two."},
    {Heading, "The star"},
    {Body, "Give such a track a channel of its own: in its settings press"},
    {Body, "^g\\^., and a ^w*^. marks its velocity. A track with the star"},
    {Body, "never shares its channel. Press ^g\\^. again to take it away."},
    {Heading, "When the channels run out"},
    {Body, "More instruments at once than channels? The player shares"},
    {Body, "channels again from the first and says ^r\"Out of unallocated^."},
    {Body, "^rmidichannels!\"^. at the top. Move a part onto a track whose"},
    {Body, "instrument is already playing, or take a star away."},
};

// The messages quoted under Troubles are copies typed by hand, so a reader finds them only as long
// as they match what the program prints; the command-line tools take the text about the illegal
// jump from player::kIllegalJumpText. By the rule given here, a Go to at entry 05 may name 00 to
// 04, while 05 or 06 brings the message.
constexpr ManualLine kKeys[] = {
    {Title, "Commands, keys and troubles"},
    {Body, "^wCmd 6^. Bend Up, ^wCmd 7^. Bend Down, ^wCmd A^. and ^wCmd B^. (volume up"},
    {Body, "and down) and ^wCmd 5^. Modulate act on the whole channel: every"},
    {Body, "track that shares it follows. Bends and slides last one row."},
    {Heading, "Keys that work everywhere"},
    {Body, "^gF1^. plays from the cursor (in the pattern editor, the pattern"},
    {Body, "alone) or stops; ^gF2^. plays on from where it stopped. Hold ^gAlt^."},
    {Body, "to fast-forward; ^g?^. lists the keys of the screen you are in."},
    {Body, "^g`^. opens the mixer: ^gLeft^. and ^gRight^. choose a slider, ^gUp^. and"},
    {Body, "^gDown^. move it. In the structure editor ^gAlt+X^. says goodbye."},
    {Heading, "Troubles"},
    {Body, "^r\"Don't jump to illegal position!\"^.: a Go to points to itself"},
    {Body, "or further on; point it back to an earlier entry."},
    {Body, "^r\"Error while initializing MPU401!\"^.: nothing answers on the"},
    {Body, "port; check ^bNOTEWRIGHT_MIDI_OUT^. and your ALSA or JACK port."},
    {Heading, "What it needs"},
    {Body, "Linux, a window of 640 by 400 or more, and an audio device or"},
    {Body, "a MIDI port for the sound."},
};

// The millisecond for a note follows from the MIDI cable: 31250 bits a second and 10 bits on the
// wire for each byte make a three-byte note-on last 0.96 ms. The last note of an eight-note chord
// so starts nearly 7 ms after the first, which is the reason for the advice to put the melody on
// the first track.
constexpr ManualLine kHints[] = {
    {Title, "Hints for music that plays well"},
    {Heading, "Chords"},
    {Body, "Write a chord on neighbouring tracks, the note that matters"},
    {Body, "most on the first. MIDI sends notes one after another, and on"},
    {Body, "a real MIDI cable each takes a millisecond: a big chord can"},
    {Body, "sound a little spread, so let the melody lead."},
    {Heading, "One instrument per track"},
    {Body, "Keep a track on one instrument through the whole song. Each"},
    {Body, "change costs a program change on its channel, and a note"},
    {Body, "still ringing there may be cut short or take the new sound."},
    {Heading, "Instruments in the first pattern"},
    {Body, "Set every instrument the song uses in its first pattern, even"},
    {Body, "on tracks that stay silent there. Some synthesizers pause"},
    {Body, "when they load a new sound; at the start nobody hears it."},
    {Heading, "And above all"},
    {Body, "Mute tracks with ^gShift+1^. to ^gShift+8^. to hear a part alone,"},
    {Body, "save often, and have fun!"},
};

// Programs and libraries stand in ^b and people in ^n. The thanks go on in kMoreThanks, whose
// title only makes sense directly after this page.
constexpr ManualLine kThanks[] = {
    {Title, "Thank you!"},
    {Body, "Notewright stands on the work of many generous people: its"},
    {Body, "sound, its window and its tests all come from free software."},
    {Body, "We are grateful to everyone who wrote it and shares it."},
    {Heading, "The sound"},
    {Body, "^bFluidSynth^., the synthesizer inside Notewright: thanks to"},
    {Body, "^nPeter Hanappe^., who began it, and to ^nTom Moebert^. and all"},
    {Body, "the developers who keep it singing."},
    {Body, "The ^bFluidR3 GM^. and ^bFluidR3 GS^. SoundFonts by ^nFrank Wen^.: every"},
    {Body, "instrument you hear, recorded, shaped and given to us all."},
    {Body, "^bRtMidi^. by ^nGary P. Scavone^., our road to the ALSA sequencer,"},
    {Body, "and ^bALSA^. itself, the sound of Linux."},
    {Body, "^bJACK^., by ^nPaul Davis^. and the JACK developers, for MIDI that"},
    {Body, "arrives on the very sample it was meant for."},
    {Body, "^blibsndfile^. by ^nErik de Castro Lopo^., which writes the WAV"},
    {Body, "files of ^bnotewright render^.."},
};

// This has to stay the last page: its closing words send the reader back to the editor with Esc,
// so a page added to the manual belongs before kThanks.
constexpr ManualLine kMoreThanks[] = {
    {Title, "More thanks"},
    {Heading, "The picture"},
    {Body, "^bSDL^., by ^nSam Lantinga^. and the SDL community, opens the window,"},
    {Body, "draws it, hears the keys and plays the sound."},
    {Body, "The small letters come from the ^bVGA BIOS^. of the Plex86 and"},
    {Body, "Bochs project, by ^nChristophe Bothamy^. and ^nJeroen Janssen^.;"},
    {Body, "the large ones from the ^bLinux console fonts^. in Debian's"},
    {Body, "console-data, and from everyone who drew them."},
    {Heading, "The workshop"},
    {Body, "^bGoogleTest^. and ^bGoogle Benchmark^. check every part and time"},
    {Body, "it. ^bDebian^. and its volunteers package all of the above, the"},
    {Body, "compilers and tools that build it and the system it runs on."},
    {Heading, "And you"},
    {Body, "Thank you for making music with Notewright. Now press ^gEsc^.,"},
    {Body, "and go and write a tune!"},
    {Centred, "^d* * *^."},
};

// Every page fits the viewer: lines of at most 64 characters, at most 40 rows.
static_assert(PageFits(kWelcome));
// Every page needs a line of its own here. Nothing checks the entries of kPages, so a page added
// without one could be too wide or too long and still compile.
static_assert(PageFits(kDevices));
static_assert(PageFits(kMusic));
static_assert(PageFits(kStructure));
static_assert(PageFits(kScreen));
// The highlight codes do not count towards the 64 characters. The line with the five settings is
// 74 characters long in the source, but its ten codes of two characters each vanish on the screen
// and leave 54.
static_assert(PageFits(kPatternEditor));
static_assert(PageFits(kPlayer));
static_assert(PageFits(kKeys));
static_assert(PageFits(kHints));
static_assert(PageFits(kThanks));
static_assert(PageFits(kMoreThanks));

// The order here is the order of the pages. The outer braces belong to std::array and the inner
// ones to the array inside it. One page more than kManualPageCount fails to compile, but one page
// fewer does not: the last element would just be left with its default contents, so the count has
// to change together with this list.
constexpr std::array<ManualPage, kManualPageCount> kPages = {{
    {kWelcome},
    {kDevices},
    {kMusic},
    {kStructure},
    {kScreen},
    {kPatternEditor},
    {kPlayer},
    {kKeys},
    {kHints},
    {kThanks},
    {kMoreThanks},
}};

}  // namespace

// The pages are constants with static storage, so the span stays valid for the whole run and a
// caller may keep it.
std::span<const ManualPage> ManualPages() {
  // The array turns into a span of kManualPageCount pages, so callers can take the number of pages
  // from its size.
  return kPages;
}

}  // namespace editor::data
