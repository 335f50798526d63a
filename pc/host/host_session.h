// One session of the program on the host: the sound options read from the environment, the
// machine and its sound devices started, problems said once each, and the teardown in its one
// safe order. The editor's runner, the setup program, the command-line player, the timing tests
// and the benches that need sound use it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "pc/sound/sound_system.h"

namespace pc {

// NOTEWRIGHT_MIDI_OUT, NOTEWRIGHT_MIDI_IN, NOTEWRIGHT_SOUNDFONT, BLASTER and
// NOTEWRIGHT_AUDIO_BUFFER of the process's environment, with an audio device (which one,
// NOTEWRIGHT_AUDIO says when the devices start). A MIDI variable that is not set (set but empty
// counts as set) takes the choice remembered in the ports file of the user's configuration
// directory (pc/os/user_config.h).
SoundOptions SoundOptionsFromEnvironment();

class HostSession {
 public:
  // `sayLine` is told each line of the sound devices' report once.
  HostSession(MachineConfig config, std::function<void(const std::string&)> sayLine);
  // Releases the devices, then the machine.
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  Machine& machine() { return *machine_; }
  // Null before StartDevices and after ReleaseDevices.
  SoundSystem* sound() { return sound_.get(); }

  // Maps the sound devices into the machine and says what could not start.
  void StartDevices(const SoundOptions& options);
  // Says the lines of the devices' report not said yet (a backend can fail later too: the
  // samples load while the card's utility runs).
  void SayNewProblems();
  // The end of the run, in order: the lock goes first, since the timer thread may wait for it
  // and stopping joins that thread; then no interrupt can reach the devices while they report
  // and go quiet. Safe to call more than once.
  void Stop();
  // Takes the devices down (after Stop).
  void ReleaseDevices();

 private:
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<SoundSystem> sound_;
  std::function<void(const std::string&)> sayLine_;
  std::string said_;
  bool stopped_ = false;
};

}  // namespace pc
