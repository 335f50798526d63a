// The references of the sound and start-up benchmarks: libfluidsynth itself, in the benchmark's
// own process, doing what the embedded synthesizer does with the same SoundFonts. No shell, no
// process start and no teardown is timed, on either side.
#pragma once

#include <fluidsynth.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "pc/sound/synth/embedded_synth.h"

namespace bench {

struct FluidTimes {
  bool ok = false;
  double loadSeconds = 0;   // settings, synthesizer, both SoundFonts in
  double totalSeconds = 0;  // the same and, for a render, the WAV file written and closed
};

// A synthesizer set up as the embedded one sets up its own: GS bank select, device 16, 48 kHz,
// FluidSynth's lock off, one core.
inline fluid_settings_t* NewReferenceSettings() {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setstr(settings, "synth.midi-bank-select", "gs");
  fluid_settings_setint(settings, "synth.device-id", 16);
  fluid_settings_setnum(settings, "synth.sample-rate", 48000.0);
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  return settings;
}

inline bool LoadReferenceFonts(fluid_synth_t* synth) {
  return synth && fluid_synth_sfload(synth, pc::kGmSoundFont, 0) != FLUID_FAILED &&
         fluid_synth_sfload(synth, pc::kGsSoundFont, 0) != FLUID_FAILED;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `ours` and the reference `theirs` one after the other, each side's synthesizer gone
// before the other's is made; they take turns to go first (by the parity of `turn`, which moves
// on), so that neither always finds the other's memory just given back. The reference's times.
template <typename Ours, typename Theirs>
FluidTimes InTurn(int& turn, Ours&& ours, Theirs&& theirs) {
  FluidTimes reference;
  if (turn++ % 2 == 0) {
    ours();
    reference = theirs();
  } else {
    reference = theirs();
    ours();
  }
  return reference;
}

// Reference "libfluidsynth load": new settings and synthesizer, sfload of the GM and GS fonts;
// the clock stops once they are in.
inline FluidTimes FluidLoad() {
  FluidTimes times;
  auto start = std::chrono::steady_clock::now();
  fluid_settings_t* settings = NewReferenceSettings();
  fluid_synth_t* synth = new_fluid_synth(settings);
  times.ok = LoadReferenceFonts(synth);
  times.loadSeconds = times.totalSeconds = SecondsSince(start);
  if (synth) delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return times;
}

// Reference "libfluidsynth render": the load above, then libfluidsynth's own MIDI file player
// and file renderer write the first `frames` frames of the standard MIDI file `midi` as a 16-bit
// stereo WAV file `wav`, in sample time, as the fluidsynth program's -F does (which would also
// render the notes' release past the end); the clock stops once the file is closed.
inline FluidTimes FluidRender(const std::string& midi, const std::string& wav, int64_t frames) {
  FluidTimes times;
  auto start = std::chrono::steady_clock::now();
  fluid_settings_t* settings = NewReferenceSettings();
  fluid_settings_setstr(settings, "audio.file.name", wav.c_str());
  fluid_settings_setstr(settings, "audio.file.type", "wav");
  fluid_settings_setstr(settings, "audio.file.format", "s16");
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_synth_t* synth = new_fluid_synth(settings);
  bool loaded = LoadReferenceFonts(synth);
  times.loadSeconds = SecondsSince(start);
  fluid_player_t* player = loaded ? new_fluid_player(synth) : nullptr;
  fluid_file_renderer_t* renderer = player ? new_fluid_file_renderer(synth) : nullptr;
  if (renderer && fluid_player_add(player, midi.c_str()) == FLUID_OK &&
      fluid_player_play(player) == FLUID_OK) {
    times.ok = true;
    int period = 64;
    fluid_settings_getint(settings, "audio.period-size", &period);
    for (int64_t done = 0; done < frames && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING;
         done += period) {
      if (fluid_file_renderer_process_block(renderer) != FLUID_OK) {
        times.ok = false;
        break;
      }
    }
  }
  if (renderer) delete_fluid_file_renderer(renderer);  // closes the file
  times.totalSeconds = SecondsSince(start);
  if (player) delete_fluid_player(player);
  if (synth) delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return times;
}

}  // namespace bench
