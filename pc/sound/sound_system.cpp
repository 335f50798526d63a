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

class HostSoundSystem : public SoundSystem {
 public:
  HostSoundSystem(Machine& machine, const SoundOptions& options);
  ~HostSoundSystem() override;

  std::string Problem() const override;
  void Silence() override;
  void WaitReady() override {
    if (card_) card_->LoadSamples();
  }

 private:
  void Report(const std::string& problem);
  bool StartSynth(const SoundOptions& options);
  void OpenInput(const std::string& setting);
  void MapInterfaces();
  void UnmapInterfaces();

  Machine& machine_;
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
};

HostSoundSystem::HostSoundSystem(Machine& machine, const SoundOptions& options)
    : machine_(machine) {
  MidiOutChoice choice = ParseMidiOut(options.midiOut);
  if (!choice.problem.empty()) Report(choice.problem);

  // The mixer answers in every mode: the panel reads and writes it whatever plays the music.
  mixer_ = std::make_unique<Sb16Mixer>(MixerBaseFromBlaster(options.blaster));

  std::string problem;
  switch (choice.kind) {
    case MidiOutKind::Synth:
      if (!options.audio) {
        sink_ = &discard_;
      } else if (StartSynth(options)) {
        sink_ = synth_.get();
      }
      break;
    case MidiOutKind::Jack:
      jack_ = JackMidiSink::Open(choice.portName, machine.StartTimeNs(), problem, &machine.notices);
      if (!problem.empty()) Report(problem);
      sink_ = jack_.get();
      break;
    case MidiOutKind::Alsa:
      alsa_ = AlsaMidiSink::Open(choice.portName, problem);
      if (!problem.empty()) Report(problem);
      sink_ = alsa_.get();
      break;
    case MidiOutKind::None:
      break;
  }
  machine_.UnderInterruptLock([this] { MapInterfaces(); });
  OpenInput(options.midiIn);
}

void HostSoundSystem::OpenInput(const std::string& setting) {
  MidiOutChoice choice = ParseMidiIn(setting);
  Report(choice.problem);
  std::string problem;
  if (choice.kind == MidiOutKind::Jack) {
    jackIn_ =
        JackMidiSource::Open(choice.portName, machine_.StartTimeNs(), machine_.midiIn, problem);
  } else if (choice.kind == MidiOutKind::Alsa) {
    alsaIn_ =
        AlsaMidiSource::Open(choice.portName, machine_.StartTimeNs(), machine_.midiIn, problem);
  }
  Report(problem);
}

HostSoundSystem::~HostSoundSystem() {
  // Nothing comes in once the machine is going.
  jackIn_.reset();
  alsaIn_.reset();
  Silence();
  card_.reset();
  machine_.UnderInterruptLock([this] { UnmapInterfaces(); });
}

bool HostSoundSystem::StartSynth(const SoundOptions& options) {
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
