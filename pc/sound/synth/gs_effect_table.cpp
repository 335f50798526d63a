// FluidSynth's reverb is a Freeverb and its chorus a bank of modulated delays; neither has a
// GS module's algorithms, so each macro gets the setting that sounds closest by ear: rooms
// small and damped, halls large and open, the plate bright, the delays long with a narrow
// (Delay) or very wide (Panning Delay) image. The chorus types move from gentle to deep, the
// flanger is a short fast-swept delay, the short delays barely modulate at all.
#include "pc/sound/synth/gs_effects.h"

namespace pc {

const std::array<ReverbSetting, 8> kGsReverbMacros = {{
    {0.30, 0.60, 0.50, 0.55},   // Room 1
    {0.42, 0.45, 0.70, 0.60},   // Room 2
    {0.55, 0.35, 0.90, 0.62},   // Room 3
    {0.75, 0.35, 1.00, 0.66},   // Hall 1
    {0.86, 0.25, 1.00, 0.70},   // Hall 2
    {0.66, 0.05, 1.00, 0.72},   // Plate
    {0.92, 0.70, 0.20, 0.50},   // Delay
    {0.92, 0.50, 20.00, 0.55},  // Panning Delay
}};

const std::array<ChorusSetting, 8> kGsChorusMacros = {{
    {3, 1.2, 0.40, 4.0, 0},   // Chorus 1
    {3, 1.4, 0.50, 6.0, 0},   // Chorus 2
    {3, 1.6, 0.40, 9.0, 0},   // Chorus 3
    {4, 1.6, 0.60, 12.0, 1},  // Chorus 4
    {5, 2.0, 0.40, 10.0, 1},  // Feedback Chorus
    {2, 2.2, 0.20, 2.0, 1},   // Flanger
    {1, 1.5, 0.15, 20.0, 0},  // Short Delay
    {2, 2.5, 0.15, 28.0, 0},  // Short Delay Feedback
}};

}  // namespace pc
