// A note from a MIDI keyboard in the pattern editor, against the same note from its computer
// key: from the moment each reaches the editor to the first sample of the previewed note in
// the embedded synthesizer's output.
//
// The MIDI note goes the way a keyboard's does: into the machine's MIDI input queue, stamped as
// a backend stamps it, then through the editor's handler in its wait for a key, which enters
// the note and previews it. The key goes through the BIOS queue and the cell mode's key table.
// Both previews leave through the MPU-401 and the machine's MIDI router. Each run starts with a
// device callback just taken (the worst case: a whole buffer until the next), and callbacks of
// one buffer render until the onset. The figures: both onsets in frames after that callback's
// first frame, their difference ("diffFrames", goal 0, within one 64-frame block:
// "withinBlock" 1), and the MIDI note's whole latency against the key's ("vsKey", goal 1).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/editor.h"
#include "editor/pattern/pattern_editor.h"
#include "editor/tests/editor_rig.h"
#include "pc/midi_router.h"
#include "pc/mpu401.h"
#include "pc/sound/synth/embedded_synth.h"

namespace {

constexpr int kRateHz = 48000;
constexpr int kBlock = pc::EmbeddedSynth::kBlockFrames;
constexpr uint8_t kMidiKey = 36;  // C-3, the note key "a" plays at the editor's first octave
constexpr pc::BiosKey kNoteKey{'a', 0x1E};
constexpr pc::BiosKey kSpace{' ', 0x39};

using Clock = std::chrono::steady_clock;

float Magnitude(const std::vector<float>& stereo, size_t frame) {
  return std::fabs(stereo[2 * frame]) + std::fabs(stereo[2 * frame + 1]);
}

// Hands the editor's loop one thing each time it waits for a key: a key into the BIOS queue, or
// a message into the MIDI input queue, which the loop hands to its handler before it waits
// again. Once done, the loop is left.
class Feed : public pc::Frontend {
 public:
  struct Done {};
  void WaitForKey(pc::Machine& machine) override {
    if (given_) throw Done{};
    given_ = true;
    delivered_ = Clock::now();
    if (midi_) {
      pc::MidiInEvent event;
      event.length = 3;
      event.bytes = midiBytes_;
      event.timeNs = machine.NowNs();
      machine.midiIn.Push(event);
    } else {
      machine.keyboard.Push(key_);
    }
  }
  void WaitFrame(pc::Machine&) override {}
  void GiveKey(pc::BiosKey key) {
    midi_ = false;
    key_ = key;
    given_ = false;
  }
  void GiveMidi(std::array<uint8_t, 3> bytes) {
    midi_ = true;
    midiBytes_ = bytes;
    given_ = false;
  }
  Clock::time_point Delivered() const { return delivered_; }

 private:
  bool midi_ = false;
  bool given_ = true;
  pc::BiosKey key_{};
  std::array<uint8_t, 3> midiBytes_{};
  Clock::time_point delivered_;
};

// The editor on a new soundtrack with one pattern, its cursor on the note of track 1, the
// MPU-401's messages going into the synthesizer.
struct Rig {
  explicit Rig(pc::EmbeddedSynth& synth)
      : router(rig.machine, rig.machine.midiLog, &synth), mpu(0x330, router) {
    rig.machine.ports.Map(0x330, 2, mpu);  // in place of the rig's, before start-up readies it
    rig.StartUp();
    editor::Editor& editor = rig.editor;
    editor.edits.AllocatePattern(editor.toolkit.Guard());
    editor.edits.SetOrderEntry(0, 0);
    editor.pattern.cursorColumn = 4;
    editor.pattern.octave = 3;
    rig.machine.SetFrontend(&feed);
  }
  // One pass of the cell mode's loop with what the feed gives; seconds from the hand-over until
  // the loop waits again.
  double Loop() {
    rig.editor.pattern.cursorRow = 0;
    try {
      editor::PatternEditor(rig.editor);
    } catch (const Feed::Done&) {
    }
    return std::chrono::duration<double>(Clock::now() - feed.Delivered()).count();
  }
  editor::testing::EditorRig rig;
  pc::MidiRouter router;
  pc::Mpu401 mpu;
  Feed feed;
};

struct Onset {
  int64_t frames = -1;  // after the first frame of the callback taken before the note came
  double handling = 0;
};

// The device has just taken its buffer; the note comes, callbacks render until its onset.
Onset OneNote(Rig& rig, pc::EmbeddedSynth& synth, int bufferFrames, bool midi, float threshold) {
  std::vector<float> out(2 * size_t(bufferFrames));
  // Quiet first: the previous note released (by its own note-off or key) and died away.
  if (midi) {
    rig.feed.GiveMidi({0x80, kMidiKey, 0x40});
  } else {
    rig.feed.GiveKey(kSpace);
  }
  rig.Loop();
  for (int i = 0; i < kRateHz / bufferFrames; ++i) synth.Render(out.data(), bufferFrames);
  const int64_t callbackFrame = synth.FramePosition();
  if (midi) {
    rig.feed.GiveMidi({0x90, kMidiKey, 0x64});
  } else {
    rig.feed.GiveKey(kNoteKey);
  }
  Onset onset;
  onset.handling = rig.Loop();
  // Entered, as its key enters it, not only sounded.
  const editor::Editor& editor = rig.rig.editor;
  const pc::Machine& machine = rig.rig.machine;
  if (editor.soundtrack.Pattern(machine.memory, 0).Note(0, 0) != kMidiKey + 1) return onset;
  for (int n = 0; n < 400 && onset.frames < 0; ++n) {
    int64_t first = synth.FramePosition();
    synth.Render(out.data(), bufferFrames);
    for (int i = 0; i < bufferFrames; ++i) {
      if (Magnitude(out, size_t(i)) >= threshold) {
        onset.frames = first + i - callbackFrame;
        break;
      }
    }
  }
  return onset;
}

// The loudness a note's first sample must reach: 5 % of the previewed note's peak.
float Threshold(pc::EmbeddedSynth& synth) {
  synth.StartClock(0);
  std::vector<float> out(2 * kRateHz);
  pc::MidiMessage on;
  on.length = 3;
  on.bytes = {0x90, kMidiKey, 0x68};
  on.prompt = true;
  synth.Send(on);
  synth.Render(out.data(), kRateHz);
  float peak = 0;
  for (int i = 0; i < kRateHz; ++i) peak = std::max(peak, Magnitude(out, size_t(i)));
  on.bytes = {0x80, kMidiKey, 0x40};
  synth.Send(on);
  synth.Render(out.data(), kRateHz);
  return 0.05f * peak;
}

void BM_MidiNoteAgainstKey(benchmark::State& state) {
  const int bufferFrames = int(state.range(0));
  pc::EmbeddedSynth synth(pc::SynthOptions{"", kRateHz, 50'000'000});
  if (!synth.WaitLoaded()) {
    state.SkipWithError(synth.Error().c_str());
    return;
  }
  const float threshold = Threshold(synth);
  Rig rig(synth);
  Onset key, midi;
  for (auto _ : state) {
    // A cell the note must fill again each time.
    rig.rig.editor.soundtrack.Pattern(rig.rig.machine.memory, 0).SetNote(0, 0, 0);
    key = OneNote(rig, synth, bufferFrames, false, threshold);
    rig.rig.editor.soundtrack.Pattern(rig.rig.machine.memory, 0).SetNote(0, 0, 0);
    midi = OneNote(rig, synth, bufferFrames, true, threshold);
    if (key.frames < 0 || midi.frames < 0) {
      state.SkipWithError("a note was not entered, or its preview never sounded");
      return;
    }
  }
  const double keySeconds = double(bufferFrames + key.frames) / kRateHz + key.handling;
  const double midiSeconds = double(bufferFrames + midi.frames) / kRateHz + midi.handling;
  state.counters["keyFrames"] = double(key.frames);
  state.counters["midiFrames"] = double(midi.frames);
  state.counters["diffFrames"] = double(midi.frames - key.frames);
  state.counters["withinBlock"] = std::abs(midi.frames - key.frames) <= kBlock ? 1 : 0;
  state.counters["keyHandlingUs"] = key.handling * 1e6;
  state.counters["midiHandlingUs"] = midi.handling * 1e6;
  state.counters["vsKey"] = midiSeconds / keySeconds;
}
BENCHMARK(BM_MidiNoteAgainstKey)
    ->Arg(256)
    ->Arg(1024)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
