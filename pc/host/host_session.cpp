#include "pc/host/host_session.h"

#include <cstdlib>
#include <sstream>

#include "pc/os/user_config.h"
#include "pc/sdl/audio_out.h"
#include "pc/sound/jack_audio_out.h"
#include "pc/sound/midi_out_choice.h"

namespace pc {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

SoundOptions SoundOptionsFromEnvironment() {
  SoundOptions options;
  // The ports window's choice of an earlier run, unless the environment says otherwise; a
  // damaged file counts for nothing (the editor says so on its message line).
  PortsConfig chosen;
  ReadPortsConfig(ConfigDirectoryFor(Variable("XDG_CONFIG_HOME"), Variable("HOME")), chosen);
  const char* out = std::getenv("NOTEWRIGHT_MIDI_OUT");
  const char* in = std::getenv("NOTEWRIGHT_MIDI_IN");
  // A remembered output this version does not understand is passed over rather than reported
  // as the variable's.
  if (out) {
    options.midiOut = out;
  } else if (ParseMidiOut(chosen.out).problem.empty()) {
    options.midiOut = chosen.out;
  }
  options.midiIn = in ? in : chosen.in;
  options.soundFont = Variable("NOTEWRIGHT_SOUNDFONT");
  options.blaster = Variable("BLASTER");
  options.audioBufferFrames = AudioBufferFramesFromSetting(Variable("NOTEWRIGHT_AUDIO_BUFFER"));
  options.midiClock = MidiClockSettingOn(Variable("NOTEWRIGHT_MIDI_CLOCK"));
  options.audio = true;
  return options;
}

HostSession::HostSession(MachineConfig config, std::function<void(const std::string&)> sayLine)
    : machine_(std::make_unique<Machine>(std::move(config))), sayLine_(std::move(sayLine)) {}

HostSession::~HostSession() {
  // A session left early (no window could open) was never started: nothing is said or
  // silenced, but no interrupt may still reach the devices while they go.
  machine_->LeaveMainFlow();
  machine_->StopTimerThread();
  ReleaseDevices();
}

void HostSession::StartDevices(const SoundOptions& options) {
  // The session owns the devices: the embedded synthesizer's audio goes where NOTEWRIGHT_AUDIO
  // says (a running JACK server, else SDL's device) unless the caller chose another output.
  SoundOptions withAudio = options;
  if (!withAudio.audioOutput)
    withAudio.audioOutput = ChooseAudioOutput(Variable("NOTEWRIGHT_AUDIO"), MakeSdlAudioOutput);
  sound_ = CreateSoundSystem(*machine_, withAudio);
  SayNewProblems();
}

void HostSession::SayNewProblems() {
  if (!sound_) return;
  const std::string now = sound_->Problem();
  // If the problem text still begins with said_, only the rest is told: "a\n" followed by "a\nb\n"
  // gives just b. A text that begins differently is told again in full.
  std::string fresh = now.compare(0, said_.size(), said_) == 0 ? now.substr(said_.size()) : now;
  std::istringstream lines(fresh);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && sayLine_) sayLine_(line);
  }
  said_ = now;
}

void HostSession::Stop() {
  if (stopped_) return;
  stopped_ = true;
  machine_->LeaveMainFlow();
  machine_->StopTimerThread();
  SayNewProblems();
  if (sound_) sound_->Silence();
}

void HostSession::ReleaseDevices() {
  sound_.reset();
}

}  // namespace pc
