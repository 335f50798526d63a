// The machine's sound hardware on the host: MPU-401 interfaces and the Sound Blaster mixer on
// the port bus, and behind them the embedded synthesizer, an ALSA or JACK port, or nothing.
#pragma once

#include <memory>
#include <string>

#include "pc/machine.h"
#include "pc/midi_port_chooser.h"
#include "pc/sound/audio_output.h"

namespace pc {

struct SoundOptions {
  // NOTEWRIGHT_MIDI_OUT: "" or "synth" (embedded synthesizer), "alsa[:PORT]", "jack[:PORT]",
  // "none". PORT is a part of the destination port's name.
  std::string midiOut;
  // NOTEWRIGHT_MIDI_IN: "" (no input), "jack[:PORT]" or "alsa[:PORT]"; what comes in goes to
  // the machine's MIDI input queue, and the ports window marks it in use.
  std::string midiIn;
  std::string soundFont;  // NOTEWRIGHT_SOUNDFONT, or "" for Debian's GM + GS pair
  std::string blaster;    // BLASTER: where the AWE32's MPU-401 (P) and mixer (A) answer
  // The program's MIDI names MT-32 timbres (the editor's MT-32 instrument set, a soundtrack
  // saved for it): the embedded synthesizer plays them through its MT-32 patch map. MIDI to a
  // port is never mapped: a real MT-32 may be there.
  bool mt32Timbres = false;
  // NOTEWRIGHT_MIDI_CLOCK=on: MIDI clock and transport out (the player's MidiClock), which
  // the owner of the player switches on from this; the ports window may set it too.
  bool midiClock = false;
  bool audio = true;  // false: no audio device at all (deterministic runs)
  // Frames per audio device buffer (NOTEWRIGHT_AUDIO_BUFFER). The note the editor previews
  // sounds within about one buffer and one 64-frame block of its key (5.3 + 1.3 ms at 256
  // frames and 48 kHz); a device that stutters wants a larger one.
  static constexpr int kDefaultAudioBufferFrames = 256;
  int audioBufferFrames = kDefaultAudioBufferFrames;
  // Where the embedded synthesizer's audio goes, as the owner of the devices chooses (the host
  // session: SDL's device). Unset, the synthesizer cannot play.
  AudioOutputMaker audioOutput;
};

class SoundSystem {
 public:
  virtual ~SoundSystem() = default;
  // A message for the user when a backend could not start (said once), or "".
  virtual std::string Problem() const = 0;
  // All notes off everywhere; the machine is ending.
  virtual void Silence() = 0;
  // Blocks until the embedded synthesizer's samples are in, as a run of the card's utility
  // does (for the command-line player, which runs no utility). Nothing to wait for otherwise.
  virtual void WaitReady() {}
  // The ports to choose from while the program runs, and the switch of the output; null when
  // the devices offer no choice.
  virtual MidiPortChooser* Ports() { return nullptr; }
};

// The buffer NOTEWRIGHT_AUDIO_BUFFER asks for: a power of two from 64 to 8192 frames; anything
// else (or nothing) gives the default.
int AudioBufferFramesFromSetting(const std::string& value);

// Maps the devices into machine.ports. Never throws: a backend that cannot start is reported
// through Problem() and behaves as an interface that does not answer.
std::unique_ptr<SoundSystem> CreateSoundSystem(Machine& machine, const SoundOptions& options);

}  // namespace pc
