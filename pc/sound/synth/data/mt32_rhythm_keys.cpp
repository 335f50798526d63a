// The MT-32's rhythm keys and the General MIDI drums that play them, one line a key: key, the
// MT-32's name, the GM key, and why where the names differ. General MIDI took its drum map
// from this one, so nearly every key stays where it is. A key not listed has no sound on the
// MT-32 (52, 53, 55, 57 to 59, 74 and everything outside 35 to 75).
#include "pc/sound/synth/mt32_patch_map.h"

namespace pc {

const std::array<Mt32RhythmKey, 34> kMt32RhythmKeys = {{
    {35, "Acou BD", 35, ""},
    {36, "Acou BD", 36, ""},
    {37, "Rim Shot", 37, "GM's side stick"},
    {38, "Acou SD", 38, ""},
    {39, "Hand Clap", 39, ""},
    {40, "Elec SD", 40, ""},
    {41, "Acou Low Tom", 41, "GM's low floor tom"},
    {42, "Closed HH", 42, ""},
    {43, "Acou Low Tom", 43, "GM's high floor tom"},
    {44, "Open HH 2", 46, "a half-open hi-hat: GM's 44 is a pedal chick, 46 the open one"},
    {45, "Acou Mid Tom", 45, "GM's low tom"},
    {46, "Open HH 1", 46, ""},
    {47, "Acou Mid Tom", 47, "GM's low-mid tom"},
    {48, "Acou Hi Tom", 48, "GM's hi-mid tom"},
    {49, "Crash Cym", 49, ""},
    {50, "Acou Hi Tom", 50, ""},
    {51, "Ride Cym", 51, ""},
    {54, "Tambourine", 54, ""},
    {56, "Cowbell", 56, ""},
    {60, "High Bongo", 60, ""},
    {61, "Low Bongo", 61, ""},
    {62, "Mt High Conga", 62, ""},
    {63, "High Conga", 63, "GM's open high conga"},
    {64, "Low Conga", 64, ""},
    {65, "High Timbale", 65, ""},
    {66, "Low Timbale", 66, ""},
    {67, "High Agogo", 67, ""},
    {68, "Low Agogo", 68, ""},
    {69, "Cabasa", 69, ""},
    {70, "Maracas", 70, ""},
    {71, "Smba Whis S", 71, "GM's short whistle"},
    {72, "Smba Whis L", 72, "GM's long whistle"},
    {73, "Quijada", 58,
     "GM has no jawbone rattle; the vibraslap is its modern form (GM 73 is a guiro)"},
    {75, "Claves", 75, ""},
}};

}  // namespace pc
