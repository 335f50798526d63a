// The 128 MT-32 timbres, in program order.
#include "editor/data/pick_items.h"
#include "editor/data/pick_lists.h"

namespace editor::data {

namespace {

// Turns the table of timbre names into one joined block of items during compilation and publishes
// a pointer to its first byte. The names pass through JoinItems with a shared format, so nothing
// is built at run time. Position is meaning here: the first entry is program 0 counting from zero
// and "Jungle Tune" is 127, so inserting or swapping a name shifts the programs that follow.
constexpr std::array<std::string_view, kMt32ListItems> kNames = {
    "Acou Piano 1", "Acou Piano 2", "Acou Piano 3", "Elec Piano 1", "Elec Piano 2", "Elec Piano 3",
    "Elec Piano 4", "Honkytonk",    "Elec Org 1",   "Elec Org 2",   "Elec Org 3",   "Elec Org 4",
    "Pipe Org 1",   "Pipe Org 2",   "Pipe Org 3",   "Accordion",    "Harpsi 1",     "Harpsi 2",
    "Harpsi 3",     "Clavi 1",      "Clavi 2",      "Clavi 3",      "Celesta 1",    "Celesta 2",
    "Syn Brass 1",  "Syn Brass 2",  "Syn Brass 3",  "Syn Brass 4",  "Syn Bass 1",   "Syn Bass 2",
    "Syn Bass 3",   "Syn Bass 4",   "Fantasy",      "Harmo Pan",    "Chorale",      "Glasses",
    "Soundtrack",   "Atmosphere",   "Warm Bell",    "Funny Vox",    "Echo Bell",    "Ice Rain",
    "Oboe 2001",    "Echo Pan",     "Doctor Solo",  "School Daze",  "Bellsinger",   "Square Wave",
    "Str Sect 1",   "Str Sect 2",   "Str Sect 3",   "Pizzicato",    "Violin 1",     "Violin 2",
    "Cello 1",      "Cello 2",      "Contrabass",   "Harp 1",       "Harp 2",       "Guitar 1",
    "Guitar 2",     "Elec Gtr 1",   "Elec Gtr 2",   "Sitar",        "Acou Bass 1",  "Acou Bass 2",
    "Elec Bass 1",  "Elec Bass 2",  "Slap Bass 1",  "Slap Bass 2",  "Fretless 1",   "Fretless 2",
    "Flute 1",      "Flute 2",      "Piccolo 1",    "Piccolo 2",    "Recorder",     "Pan Pipes",
    "Sax 1",        "Sax 2",        "Sax 3",        "Sax 4",        "Clarinet 1",   "Clarinet 2",
    "Oboe",         "Engl Horn",    "Bassoon",      "Harmonica",    "Trumpet 1",    "Trumpet 2",
    "Trombone 1",   "Trombone 2",   "Fr Horn 1",    "Fr Horn 2",    "Tuba",         "Brs Sect 1",
    "Brs Sect 2",   "Vibe 1",       "Vibe 2",       "Syn Mallet",   "Windbell",     "Glock",
    "Tube Bell",    "Xylophone",    "Marimba",      "Koto",         "Sho",          "Shakuhachi",
    "Whistle 1",    "Whistle 2",    "Bottleblow",   "Breathpipe",   "Timpani",      "Melodic Tom",
    "Deep Snare",   "Elec Perc 1",  "Elec Perc 2",  "Taiko",        "Taiko Rim",    "Cymbal",
    "Castanets",    "Triangle",     "Orche Hit",    "Telephone",    "Bird Tweet",   "One Note Jam",
    "Water Bell",   "Jungle Tune",
};

// A name short of the count would leave an empty item at the end.
static_assert(!kNames.back().empty());

// The same format goes to both ItemBytes and JoinItems, so the computed size and the joined text
// cannot be given different widths.
constexpr ItemFormat kFormat{kMt32ListWidth, false};
// The size is a template argument and must be known to the compiler, which is why the names and
// the format are constexpr too.
constexpr auto kItems = JoinItems<ItemBytes(kNames, kFormat)>(kNames, kFormat);

}  // namespace

// The pointer carries no length. It stays valid for the whole run because kItems has static
// storage.
const char* const kMt32TimbreItems = kItems.data();

}  // namespace editor::data
