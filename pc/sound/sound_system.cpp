#include "pc/sound/sound_system.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "pc/mpu401.h"
#include "pc/sound/alsa_midi_sink.h"
#include "pc/sound/alsa_midi_source.h"
#include "pc/sound/awe32_card.h"
#include "pc/sound/jack_midi_sink.h"
#include "pc/sound/jack_midi_source.h"
#include "pc/sound/midi_out_choice.h"
#include "pc/sound/midi_ports.h"
#include "pc/sound/synth/embedded_synth.h"
#include "pc/sound/synth/sb16_mixer.h"
#include "pc/sound/synth/sound_fonts.h"

namespace pc {
namespace {

// /MIDI300 to /MIDI390 and whatever BLASTER's P field names: every address the program can be
// told to use has an interface.
constexpr uint16_t kFirstMpuBase = 0x300;
constexpr int kMpuCount = 10;

// Deterministic runs have no audio device: the interfaces answer and the machine's MIDI log
// records every byte, but nothing needs to sound.
class DiscardSink : public MidiSink {
 public:
  void Send(const MidiMessage&) override {}
};

class HostSoundSystem : public SoundSystem, public MidiPortChooser {
 public:
  HostSoundSystem(Machine& machine, const SoundOptions& options);
  ~HostSoundSystem() override;

  std::string Problem() const override;
  void Silence() override;
  void WaitReady() override {
    if (card_) card_->LoadSamples();
  }
  MidiPortChooser* Ports() override { return sink_ ? this : nullptr; }

  std::vector<MidiPortEntry> ListPorts() override;
  std::string SwitchOutput(const std::string& setting) override;
  bool SwitchInput(const std::string& setting) override;

 private:
  void Report(const std::string& problem);
  // The sink of `choice`, opened; null when it cannot be had (`problem` says why) or for none.
  MidiSink* OpenOutput(const MidiOutChoice& choice, std::string& problem);
  // The port sinks let their queued messages out and close; the synthesizer stays for later.
  void CloseOutputPorts();
  void RouteTo(MidiSink* sink);
  bool StartSynth(const SoundOptions& options, bool withCard = true);
  // Reads MIDI from the input `setting` names; false (with `problem`) when it cannot be had or,
  // named, its port is not there to connect.
  bool OpenInput(const std::string& setting, std::string& problem);
  void CloseInput();
  void MapInterfaces();
  void UnmapInterfaces();

  Machine& machine_;
  SoundOptions options_;
  MidiOutChoice output_;  // the output in use
  std::string input_;     // the input chosen, as NOTEWRIGHT_MIDI_IN says it
  std::string problem_;
  // Destroyed in reverse: audio stops before the synthesizer goes, the synthesizer before the
  // mixer it reads.
  std::unique_ptr<Sb16Mixer> mixer_;
  std::unique_ptr<EmbeddedSynth> synth_;
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<Awe32Card> card_;
  std::unique_ptr<JackMidiSink> jack_;
  std::unique_ptr<AlsaMidiSink> alsa_;
  // The MIDI input, after the output so that a JACK output keeps the client name "notewright".
  std::unique_ptr<JackMidiSource> jackIn_;
  std::unique_ptr<AlsaMidiSource> alsaIn_;
  DiscardSink discard_;
  MidiSink* sink_ = nullptr;  // null: no interface answers
  std::vector<std::unique_ptr<MidiRouter>> routers_;
  std::vector<std::unique_ptr<Mpu401>> interfaces_;
  bool silenced_ = false;
  bool running_ = false;  // the interfaces are mapped: the program may be running
};

HostSoundSystem::HostSoundSystem(Machine& machine, const SoundOptions& options)
    : machine_(machine), options_(options), input_(options.midiIn) {
  output_ = ParseMidiOut(options.midiOut);
  if (!output_.problem.empty()) Report(output_.problem);

  // The mixer answers in every mode: the panel reads and writes it whatever plays the music.
  mixer_ = std::make_unique<Sb16Mixer>(MixerBaseFromBlaster(options.blaster));

  std::string problem;
  sink_ = OpenOutput(output_, problem);
  Report(problem);
  machine_.UnderInterruptLock([this] { MapInterfaces(); });
  running_ = true;
  std::string inputProblem;
  OpenInput(options.midiIn, inputProblem);
  Report(inputProblem);
}

bool HostSoundSystem::OpenInput(const std::string& setting, std::string& problem) {
  MidiOutChoice choice = ParseMidiIn(setting);
  if (!choice.problem.empty()) {
    problem = choice.problem;
    return false;
  }
  if (choice.kind == MidiOutKind::Jack) {
    jackIn_ = JackMidiSource::Open(choice.portName, machine_.StartTimeNs(), machine_.midiIn,
                                   problem, &machine_.notices);
    return jackIn_ && problem.empty();
  }
  if (choice.kind == MidiOutKind::Alsa) {
    alsaIn_ = AlsaMidiSource::Open(choice.portName, machine_.StartTimeNs(), machine_.midiIn,
                                   problem, &machine_.notices);
    return alsaIn_ != nullptr;
  }
  return true;  // no input: nothing to open
}

void HostSoundSystem::CloseInput() {
  jackIn_.reset();
  alsaIn_.reset();
}

MidiSink* HostSoundSystem::OpenOutput(const MidiOutChoice& choice, std::string& problem) {
  switch (choice.kind) {
    case MidiOutKind::Synth:
      if (!options_.audio) return &discard_;
      // Started once, the synthesizer stays: a later switch back to it finds its samples in.
      if (synth_ && audio_) return synth_.get();
      if (synth_) return nullptr;
      // A synthesizer started while the program runs has no card utility to wait for it.
      return StartSynth(options_, !running_) ? synth_.get() : nullptr;
    case MidiOutKind::Jack:
      jack_ =
          JackMidiSink::Open(choice.portName, machine_.StartTimeNs(), problem, &machine_.notices);
      return jack_.get();
    case MidiOutKind::Alsa:
      alsa_ = AlsaMidiSink::Open(choice.portName, problem, &machine_.notices);
      return alsa_.get();
    case MidiOutKind::None:
      break;
  }
  return nullptr;
}

void HostSoundSystem::CloseOutputPorts() {
  if (jack_) jack_->Silence();
  if (alsa_) alsa_->Silence();
  jack_.reset();
  alsa_.reset();
}

void HostSoundSystem::RouteTo(MidiSink* sink) {
  for (auto& router : routers_) {
    // A message half written by the old output's last writer is not finished on the new one.
    router->Reset();
    router->SetSink(sink);
  }
}

std::string HostSoundSystem::SwitchOutput(const std::string& setting) {
  MidiOutChoice choice = ParseMidiOut(setting);
  if (!choice.problem.empty()) return choice.problem;
  if (choice.kind == MidiOutKind::None) return "none is no output to switch to.";
  // Until the new output is open the MIDI goes nowhere; what the old one was given leaves
  // through it before it closes (the notes off of a stop among it).
  machine_.UnderInterruptLock([this] { RouteTo(&discard_); });
  MidiSink* opened = nullptr;
  std::string problem;
  machine_.WithLockReleased([&] {
    CloseOutputPorts();
    opened = OpenOutput(choice, problem);
    if (opened && problem.empty()) return;
    // Not had, or had but not connected to the port asked for: the old output again.
    if (problem.empty()) problem = "The MIDI output " + setting + " could not be opened.";
    CloseOutputPorts();
    std::string again;
    opened = OpenOutput(output_, again);
    if (!again.empty()) problem += " " + again;
  });
  if (opened && problem.empty()) output_ = choice;
  MidiSink* sink = opened ? opened : &discard_;
  machine_.UnderInterruptLock([&] {
    sink_ = sink;
    RouteTo(sink);
  });
  return problem;
}

bool HostSoundSystem::SwitchInput(const std::string& setting) {
  if (!ParseMidiIn(setting).problem.empty()) return false;
  bool opened = false;
  // Opening and closing ports waits on the JACK server or the sequencer: the music plays on.
  // The old input goes first, so that the new one may take its client name.
  machine_.WithLockReleased([&] {
    CloseInput();
    std::string problem;
    opened = OpenInput(setting, problem);
    if (opened) return;
    CloseInput();
    std::string again;
    OpenInput(input_, again);
  });
  if (opened) input_ = setting;
  return opened;
}

std::vector<MidiPortEntry> HostSoundSystem::ListPorts() {
  // Asking the JACK server and the sequencer takes a while: the music plays on meanwhile.
  MidiPortList list;
  machine_.WithLockReleased([&] { list = ListMidiPorts(options_.soundFont); });
  // The output in use: the port the JACK sink is connected to, else the one its name picks
  // among the ports of its kind, as opening it did.
  std::string connected = jack_ ? jack_->ConnectedTo() : "";
  auto picked = [&list](MidiPortKind kind, MidiPortDirection direction, const std::string& wanted) {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> aliases;
    std::vector<size_t> index;
    for (size_t i = 0; i < list.ports.size(); ++i) {
      if (list.ports[i].kind != kind || list.ports[i].direction != direction) continue;
      names.push_back(list.ports[i].name);
      aliases.push_back(list.ports[i].aliases);
      index.push_back(i);
    }
    int found = wanted.empty() ? -1 : FindMidiPort(names, wanted, aliases);
    return found < 0 ? list.ports.size() : index[size_t(found)];
  };
  size_t outputInUse = list.ports.size();
  switch (output_.kind) {
    case MidiOutKind::Synth:
      outputInUse = picked(MidiPortKind::Synth, MidiPortDirection::Output, "synth");
      break;
    case MidiOutKind::Jack:
      outputInUse = picked(MidiPortKind::Jack, MidiPortDirection::Output,
                           connected.empty() ? output_.portName : connected);
      break;
    case MidiOutKind::Alsa:
      outputInUse = picked(MidiPortKind::Alsa, MidiPortDirection::Output, output_.portName);
      break;
    case MidiOutKind::None:
      break;
  }
  size_t inputInUse = list.ports.size();
  if (MidiOutChoice in = ParseMidiOut(input_); !input_.empty() && in.problem.empty()) {
    if (in.kind == MidiOutKind::Jack)
      inputInUse = picked(MidiPortKind::Jack, MidiPortDirection::Input, in.portName);
    if (in.kind == MidiOutKind::Alsa)
      inputInUse = picked(MidiPortKind::Alsa, MidiPortDirection::Input, in.portName);
  }

  // Our own JACK clients' ports are neither sources nor destinations to offer: the output's
  // port would read back what we send, the input's take what we send back in.
  std::vector<std::string> ownJackPrefixes;
  if (jack_) ownJackPrefixes.push_back(jack_->ClientName() + ":");
  if (jackIn_) {
    const std::string port = jackIn_->PortName();
    ownJackPrefixes.push_back(port.substr(0, port.find(':') + 1));
  }
  auto ours = [&](const MidiPortInfo& port) {
    if (port.kind != MidiPortKind::Jack) return false;
    for (const std::string& prefix : ownJackPrefixes)
      if (prefix.size() > 1 && port.name.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  };
  std::vector<MidiPortEntry> entries;
  for (MidiPortDirection direction : {MidiPortDirection::Output, MidiPortDirection::Input}) {
    for (size_t i = 0; i < list.ports.size(); ++i) {
      const MidiPortInfo& port = list.ports[i];
      if (port.direction != direction || ours(port)) continue;
      MidiPortEntry entry;
      entry.output = direction == MidiPortDirection::Output;
      entry.kind = MidiPortKindName(port.kind);
      entry.name = port.name;
      entry.setting = port.kind == MidiPortKind::Synth ? "synth" : entry.kind + ":" + port.name;
      entry.inUse = i == (entry.output ? outputInUse : inputInUse);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

HostSoundSystem::~HostSoundSystem() {
  // Nothing comes in once the machine is going.
  CloseInput();
  Silence();
  card_.reset();
  machine_.UnderInterruptLock([this] { UnmapInterfaces(); });
}

bool HostSoundSystem::StartSynth(const SoundOptions& options, bool withCard) {
  if (std::string fonts = NoReadableSoundFont(options.soundFont); !fonts.empty()) {
    Report("The synthesizer cannot start: " + (fonts.find(':') == std::string::npos
                                                   ? "the SoundFont " + fonts + " cannot be read."
                                                   : "no SoundFont of " + fonts + " can be read."));
    return false;
  }
  SynthOptions synthOptions;
  synthOptions.soundFont = options.soundFont;
  synthOptions.mt32Timbres = options.mt32Timbres;
  synth_ = std::make_unique<EmbeddedSynth>(synthOptions);
  synth_->AttachMixer(mixer_.get());
  // Loading takes a while; started now, it is usually done before the card's utility runs.
  synth_->Load();
  AudioOutOptions audioOptions;
  audioOptions.followDeviceClock = true;
  audioOptions.bufferFrames = options.audioBufferFrames;
  if (options.audioOutput) audio_ = options.audioOutput(*synth_, audioOptions);
  if (!audio_ || !audio_->Start(machine_.NowNs())) {
    Report("The synthesizer cannot play: no audio device opens, not even SDL's dummy driver.");
    audio_.reset();
    return false;
  }
  if (!audio_->Problem().empty()) Report(audio_->Problem());
  if (!withCard) return true;
  card_ = std::make_unique<Awe32Card>(
      machine_.dos.Exec(), [this] { return synth_->WaitLoaded(); },
      [this] {
        // Samples that cannot load leave a card that does not answer, so start-up reports
        // the interface as missing rather than playing silence.
        Report("The synthesizer cannot play: " + synth_->Error());
        machine_.UnderInterruptLock([this] { UnmapInterfaces(); });
        sink_ = nullptr;
      });
  return true;
}

void HostSoundSystem::MapInterfaces() {
  if (!machine_.ports.Map(uint16_t(mixer_->Base() + Sb16Mixer::kIndexOffset), 2, *mixer_)) {
    Report("The mixer chip could not be placed on the port bus.");
  }
  if (!sink_) return;
  for (int i = 0; i < kMpuCount; ++i) {
    auto base = uint16_t(kFirstMpuBase + 0x10 * i);
    routers_.push_back(std::make_unique<MidiRouter>(machine_, machine_.midiLog, sink_));
    interfaces_.push_back(std::make_unique<Mpu401>(base, *routers_.back()));
    if (!machine_.ports.Map(base, 2, *interfaces_.back())) {
      Report("The MPU-401 interfaces could not all be placed on the port bus.");
      break;
    }
  }
}

void HostSoundSystem::UnmapInterfaces() {
  for (auto& interface : interfaces_) machine_.ports.Unmap(*interface);
  if (mixer_) machine_.ports.Unmap(*mixer_);
}

void HostSoundSystem::Report(const std::string& problem) {
  if (problem.empty()) return;
  if (!problem_.empty()) problem_ += "\n";
  problem_ += problem;
}

std::string HostSoundSystem::Problem() const {
  // SoundFonts of a list that did not load, while the others play: known once loading is done,
  // on whichever path the music takes (the MPU-401 path never waits for the samples).
  const std::string warnings = synth_ ? synth_->Warnings() : "";
  if (warnings.empty()) return problem_;
  return problem_.empty() ? warnings : problem_ + "\n" + warnings;
}

void HostSoundSystem::Silence() {
  if (silenced_) return;
  silenced_ = true;
  if (sink_) {
    machine_.UnderInterruptLock([this] {
      for (uint8_t channel = 0; channel < 16; ++channel) {
        MidiMessage allNotesOff;
        allNotesOff.timeNs = machine_.NowNs();
        allNotesOff.length = 3;
        allNotesOff.bytes[0] = uint8_t(0xB0 | channel);
        allNotesOff.bytes[1] = 123;
        allNotesOff.bytes[2] = 0;
        sink_->Send(allNotesOff);
      }
    });
    sink_->Silence();
  }
  if (audio_) {
    // The notes off sound one latency after they were sent; let them, and the releases they
    // start, reach the device before the stream stops.
    int64_t waitNs = synth_->LatencyNs() + 50'000'000;
    std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
    audio_->Stop();
  }
}

}  // namespace

int AudioBufferFramesFromSetting(const std::string& value) {
  char* end = nullptr;
  long frames = std::strtol(value.c_str(), &end, 10);
  bool powerOfTwo = frames > 0 && (frames & (frames - 1)) == 0;
  if (value.empty() || *end != 0 || !powerOfTwo || frames < 64 || frames > 8192)
    return SoundOptions::kDefaultAudioBufferFrames;
  return int(frames);
}

std::unique_ptr<SoundSystem> CreateSoundSystem(Machine& machine, const SoundOptions& options) {
  return std::make_unique<HostSoundSystem>(machine, options);
}

}  // namespace pc
