#include "pc/sound/synth/embedded_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "pc/sound/library_log.h"
#include "pc/sound/synth/sb16_mixer.h"

namespace pc {
namespace {

constexpr int kDeviceId = 0x10;  // the GS messages address device 17
constexpr int kDrumChannel = 9;

int64_t AlignDown(int64_t frame) {
  int64_t b = EmbeddedSynth::kBlockFrames;
  return frame >= 0 ? frame / b * b : -((-frame + b - 1) / b * b);
}
int64_t AlignUp(int64_t frame) {
  return AlignDown(frame + EmbeddedSynth::kBlockFrames - 1);
}

// Why a SoundFont path cannot be used, or "" when it looks like one.
std::string CheckSoundFont(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return "The SoundFont " + path + " does not exist.";
  if (std::filesystem::is_directory(path, ec))
    return "The SoundFont " + path + " is a directory, not a file.";
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return "The SoundFont " + path + " cannot be read.";
  probe.close();
  if (!fluid_is_soundfont(path.c_str())) return "The file " + path + " is not a SoundFont (.sf2).";
  return "";
}

}  // namespace

EmbeddedSynth::EmbeddedSynth(SynthOptions options)
    : options_(std::move(options)), output_(options_.sampleRateHz) {
  QuietenHostLibraries();
  settings_ = new_fluid_settings();
  if (!settings_) {
    error_ = "The synthesizer could not be set up.";
    return;
  }
  fluid_settings_setstr(settings_, "synth.midi-bank-select", "gs");
  fluid_settings_setint(settings_, "synth.device-id", kDeviceId);
  fluid_settings_setnum(settings_, "synth.sample-rate", double(options_.sampleRateHz));
  // One thread renders and applies every message, so FluidSynth's own lock (which the audio
  // callback would otherwise take on every call) is not needed.
  fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
  fluid_settings_setint(settings_, "synth.cpu-cores", std::max(1, options_.cpuCores));
  fluid_settings_setint(settings_, "synth.dynamic-sample-loading",
                        options_.samplesWhenSelected ? 1 : 0);
  synth_ = new_fluid_synth(settings_);
  if (!synth_) error_ = "The synthesizer could not be started.";
}

EmbeddedSynth::~EmbeddedSynth() {
  if (loader_.joinable()) loader_.join();
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

void EmbeddedSynth::Load() {
  if (loadStarted_.exchange(true)) return;
  loader_ = std::thread([this] { LoadFonts(); });
}

bool EmbeddedSynth::WaitLoaded() {
  if (!loadStarted_.exchange(true)) {
    LoadFonts();
  } else {
    loadDone_.wait(false, std::memory_order_acquire);
  }
  return Ready();
}

std::string EmbeddedSynth::Error() const {
  if (!synth_ || loadDone_.load(std::memory_order_acquire)) return error_;
  return "";
}

std::string EmbeddedSynth::Warnings() const {
  return loadDone_.load(std::memory_order_acquire) ? warnings_ : "";
}

bool EmbeddedSynth::LoadFonts() {
  auto finish = [this](bool ok) {
    ready_.store(ok, std::memory_order_release);
    loadDone_.store(true, std::memory_order_release);
    loadDone_.notify_all();
    return ok;
  };
  if (!synth_) return finish(false);

  // A SoundFont of a list that does not load is named, and the others play; only a list of
  // which nothing loads leaves the synthesizer without a sound.
  const std::vector<std::string> fonts = SoundFontList(options_.soundFont);
  std::vector<std::string> failures;
  for (const std::string& path : fonts) {
    std::string failure = CheckSoundFont(path);
    int id = FLUID_FAILED;
    if (failure.empty()) {
      id = fluid_synth_sfload(synth_, path.c_str(), 0);
      if (id == FLUID_FAILED) {
        failure = "The SoundFont " + path + " could not be loaded" +
                  LibraryDetail(HostLibrary::FluidSynth) + ".";
      }
    }
    if (id != FLUID_FAILED) {
      fluid_sfont_t* font = fluid_synth_get_sfont_by_id(synth_, id);
      fluid_sfont_iteration_start(font);
      int presets = 0;
      while (fluid_preset_t* preset = fluid_sfont_iteration_next(font)) {
        presets_.Add(fluid_preset_get_banknum(preset), fluid_preset_get_num(preset), id);
        ++presets;
      }
      if (presets == 0) failure = "The SoundFont " + path + " holds no instruments.";
    }
    if (!failure.empty()) failures.insert(failures.begin(), failure);  // in the list's order
  }
  if (failures.size() == fonts.size()) {
    error_ = failures.front();
    for (size_t i = 1; i < failures.size(); ++i) error_ += " " + failures[i];
    return finish(false);
  }
  for (const std::string& failure : failures) {
    warnings_ += (warnings_.empty() ? "" : "\n") + failure + " The other SoundFonts play.";
  }
  for (int channel = 0; channel < 16; ++channel) ApplyProgramChange(channel, 0);
  if (options_.mt32Timbres) TakeMt32Defaults();
  return finish(true);
}

void EmbeddedSynth::TakeMt32Defaults() {
  for (int channel = 0; channel < 16; ++channel) {
    if (channel != Mt32PatchMap::kRhythmChannel)
      fluid_synth_pitch_wheel_sens(synth_, channel, kMt32BendRangeSemitones);
  }
  constexpr int kAllGroups = -1;
  fluid_synth_set_reverb_group_roomsize(synth_, kAllGroups, kMt32Reverb.roomSize);
  fluid_synth_set_reverb_group_damp(synth_, kAllGroups, kMt32Reverb.damping);
  fluid_synth_set_reverb_group_width(synth_, kAllGroups, kMt32Reverb.width);
  fluid_synth_set_reverb_group_level(synth_, kAllGroups, kMt32Reverb.level);
}

void EmbeddedSynth::Send(const MidiMessage& message) {
  TrySend(message);
}

bool EmbeddedSynth::TrySend(const MidiMessage& message) {
  if (!queue_.Push(message)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  sent_.fetch_add(1, std::memory_order_seq_cst);
  // A sleeping output is woken: a store and a futex wake, which never wait.
  if (asleep_.load(std::memory_order_seq_cst)) Wake();
  return true;
}

void EmbeddedSynth::Silence() {
  silenceRequested_.store(true, std::memory_order_release);
}

int64_t EmbeddedSynth::DueFrame(const MidiMessage& message) const {
  // A prompt message is due at once; the queue keeps it behind the messages sent before it.
  return message.prompt ? std::numeric_limits<int64_t>::min() : FrameOf(message.timeNs);
}

int64_t EmbeddedSynth::FrameOf(int64_t timeNs) const {
  __int128 scaled = (__int128)(timeNs + options_.latencyNs) * options_.sampleRateHz;
  __int128 frame = scaled / 1'000'000'000;
  if (scaled < 0 && frame * 1'000'000'000 != scaled) --frame;  // floor
  return int64_t(frame) + correctionFrames_;
}

void EmbeddedSynth::FollowClock(int64_t machineNowNs) {
  // How far the frames rendered so far run ahead of machine time. Callbacks come in bursts and
  // at buffer steps, so one reading says little; their average over about 256 callbacks (some
  // seconds) says how the device's clock moves against the machine's.
  constexpr int kSettlingCallbacks = 256;
  const double nowFrames = double(machineNowNs) * options_.sampleRateHz / 1e9;
  const double lead = double(position_ - correctionFrames_) - nowFrames;
  if (followed_ < kSettlingCallbacks) {
    // Where the lead sits to begin with: the plain mean of the first readings, bursts and all.
    smoothedLeadFrames_ += (lead - smoothedLeadFrames_) / double(++followed_);
    baselineLeadFrames_ = smoothedLeadFrames_;
    return;
  }
  smoothedLeadFrames_ += (lead - smoothedLeadFrames_) / double(kSettlingCallbacks);
  const double drift = smoothedLeadFrames_ - baselineLeadFrames_;
  // A device running fast takes frames sooner: messages must map to later frames with it.
  if (drift >= 2.0 * kBlockFrames) {
    correctionFrames_ += kBlockFrames;
    smoothedLeadFrames_ -= kBlockFrames;
  } else if (drift <= -2.0 * kBlockFrames) {
    correctionFrames_ -= kBlockFrames;
    smoothedLeadFrames_ += kBlockFrames;
  }
}

void EmbeddedSynth::StartClock(int64_t machineNowNs) {
  // The frame of `machineNowNs` itself, without the latency, on the block grid.
  __int128 frame = (__int128)machineNowNs * options_.sampleRateHz / 1'000'000'000;
  position_ = AlignDown(int64_t(frame));
  correctionFrames_ = 0;
  followed_ = 0;
  smoothedLeadFrames_ = 0;
  published_.store(position_, std::memory_order_release);
  synthRunning_ = false;
}

void EmbeddedSynth::Render(float* stereo, int frames) {
  if (frames <= 0) return;
  // Read before the queue: every message counted here is in the queue or applied already.
  const uint64_t sentBefore = sent_.load(std::memory_order_acquire);
  const Sb16Mixer* mixer = mixer_.load(std::memory_order_acquire);
  const MixerLevels levels = mixer ? mixer->Levels() : MixerLevels{};
  const bool ready = Ready();
  if (ready && silenceRequested_.exchange(false, std::memory_order_acq_rel))
    fluid_synth_all_sounds_off(synth_, -1);

  float* out = stereo;
  const int64_t end = position_ + frames;
  while (position_ < end) {
    if (!ready || (!synthRunning_ && position_ % kBlockFrames != 0)) {
      // Nothing to play yet, or the synthesizer starts at the next block boundary so that its
      // blocks line up with the frame grid.
      int64_t until = ready ? std::min(end, AlignUp(position_ + 1)) : end;
      if (!ready) {
        // Messages sent before the samples are loaded have nothing to play them.
        while (const MidiMessage* m = queue_.Front()) {
          if (DueFrame(*m) >= until) break;
          queue_.Pop();
        }
      }
      std::memset(out, 0, size_t(until - position_) * 2 * sizeof(float));
      out += (until - position_) * 2;
      position_ = until;
      continue;
    }
    synthRunning_ = true;
    // FluidSynth has rendered everything before `nextBlock`; a message applied now sounds
    // from there. Each message is applied just before the block that holds its frame, or at
    // the next block when that one has already passed.
    const int64_t nextBlock = AlignUp(position_);
    const MidiMessage* m = queue_.Front();
    while (m && DueFrame(*m) < nextBlock + kBlockFrames) {
      Apply(*m);
      queue_.Pop();
      m = queue_.Front();
    }
    int64_t until = end;
    if (m) until = std::min(end, AlignDown(DueFrame(*m)));
    // Never stall the audio thread: at least the coming block is rendered.
    if (until <= position_) until = std::min(end, nextBlock + kBlockFrames);
    RenderSynth(out, int(until - position_));
    out += (until - position_) * 2;
    position_ = until;
  }
  output_.Process(stereo, frames, levels);
  published_.store(position_, std::memory_order_release);
  PublishQuiet(sentBefore);
}

void EmbeddedSynth::RenderSynth(float* stereo, int frames) {
  // A synthesizer that has sounded nothing for a second, no voice and nothing above -120 dBFS
  // (its reverb keeps a tiny offset against denormals), has nothing left to say until the next
  // message: its blocks are written as zeros without asking it. The choice is made block by
  // block on the frame grid, so it is the same whatever buffers the device asks for.
  int64_t at = position_;
  while (frames > 0) {
    int count = int(std::min<int64_t>(frames, AlignUp(at + 1) - at));
    bool wholeBlock = at % kBlockFrames == 0 && count == kBlockFrames;
    if (wholeBlock && silentFrames_ >= kIdleAfterFrames) {
      std::memset(stereo, 0, size_t(count) * 2 * sizeof(float));
    } else if (wholeBlock && frames >= 2 * kBlockFrames) {
      // The whole blocks up to the next message in one call, so that FluidSynth can share
      // their voices among its threads; each block is then judged quiet or not as above (the
      // voices counted once, at the end: a voice that sounds leaves its samples above the
      // floor).
      count = frames / kBlockFrames * kBlockFrames;
      fluid_synth_write_float(synth_, count, stereo, 0, 2, stereo, 1, 2);
      const bool voices = fluid_synth_get_active_voice_count(synth_) != 0;
      for (int block = 0; block < count; block += kBlockFrames) {
        bool quiet = !voices;
        const float* b = stereo + block * 2;
        for (int i = 0; quiet && i < kBlockFrames * 2; ++i) quiet = std::fabs(b[i]) < kQuietLevel;
        silentFrames_ = quiet ? silentFrames_ + kBlockFrames : 0;
      }
    } else {
      fluid_synth_write_float(synth_, count, stereo, 0, 2, stereo, 1, 2);
      bool quiet = wholeBlock && fluid_synth_get_active_voice_count(synth_) == 0;
      for (int i = 0; quiet && i < count * 2; ++i) quiet = std::fabs(stereo[i]) < kQuietLevel;
      silentFrames_ = quiet ? silentFrames_ + count : 0;
    }
    stereo += count * 2;
    frames -= count;
    at += count;
  }
}

void EmbeddedSynth::Apply(const MidiMessage& message) {
  if (!options_.mt32Timbres) {
    ApplyMapped(message);
    return;
  }
  MidiMessage mapped = message;
  if (mt32Map_.Map(mapped)) ApplyMapped(mapped);
}

void EmbeddedSynth::ApplyMapped(const MidiMessage& message) {
  if (message.length == 0) return;
  silentFrames_ = 0;
  const uint8_t* b = message.bytes.data();
  const int status = b[0];
  if (status == 0xF0) {
    ApplySysEx(message);
    return;
  }
  if (status < 0x80 || status >= 0xF0) return;  // real-time and system common: nothing to do
  const int channel = status & 0x0F;
  const int kind = status & 0xF0;
  const bool twoDataBytes = kind != 0xC0 && kind != 0xD0;
  if (message.length < (twoDataBytes ? 3 : 2)) return;
  switch (kind) {
    case 0x80:
      fluid_synth_noteoff(synth_, channel, b[1]);
      break;
    case 0x90:
      fluid_synth_noteon(synth_, channel, b[1], b[2]);
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth_, channel, b[1], b[2]);
      break;
    case 0xB0:
      if (b[1] == 0) bankMsb_[channel] = b[2];
      fluid_synth_cc(synth_, channel, b[1], b[2]);
      break;
    case 0xC0:
      ApplyProgramChange(channel, b[1]);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, channel, b[1]);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth_, channel, b[1] | (b[2] << 7));
      break;
  }
}

void EmbeddedSynth::ApplyProgramChange(int channel, int program) {
  // The tone is chosen here rather than by FluidSynth's own search, which substitutes the same
  // way but logs a warning for every missing tone, from the audio thread.
  PresetMap::Choice choice = presets_.Resolve(channel == kDrumChannel, bankMsb_[channel], program);
  if (choice.soundFontId < 0) {
    // Not even the substitute exists in this SoundFont: the channel stays silent.
    fluid_synth_unset_program(synth_, channel);
    return;
  }
  fluid_synth_program_select(synth_, channel, choice.soundFontId, choice.bank, choice.program);
}

void EmbeddedSynth::ApplySysEx(const MidiMessage& message) {
  GsMacro macro;
  if (DecodeGsMacro(message.bytes.data(), message.length, kDeviceId, macro)) {
    ApplyGsMacro(synth_, macro);
    return;
  }
  if (message.length < 3 || message.bytes[message.length - 1] != 0xF7) return;
  // A Roland data set with a bad checksum is refused here, as a GS module refuses it, rather
  // than by FluidSynth, which would log from the audio thread.
  const uint8_t* b = message.bytes.data();
  if (message.length >= 10 && b[1] == 0x41 && b[4] == 0x12 &&
      RolandChecksum(b + 5, message.length - 7) != b[message.length - 2])
    return;
  // Everything else (GM and GS resets, other parameters) is FluidSynth's, without F0 and F7.
  fluid_synth_sysex(synth_, reinterpret_cast<const char*>(message.bytes.data() + 1),
                    message.length - 2, nullptr, nullptr, nullptr, 0);
}

}  // namespace pc
