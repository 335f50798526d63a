// A note key in the pattern editor, measured two ways.
//
// Key to sound: the key is handled by the editor's own loop, its preview goes through the
// MPU-401 and the machine's MIDI router into the embedded synthesizer, and audio callbacks of
// one device buffer render until the note's first sample. The figure is the worst case a user
// meets: a whole device buffer waiting for the next callback, the frames from that callback's
// first frame to the note's onset (less the sample's own attack, measured on FluidSynth
// alone), and the handling time. Beside it: the goal (one buffer and one 64-frame block,
// "vsGoal") and the same note sent on the tick grid as playback sends it ("vsTickGrid").
//
// Key to screen: the handling of a note key and the one redraw of both views that follows it in
// the editor's loop, beside one frame at 60 Hz ("frameShare") and against copying the same
// screen rows once ("vsRowCopy").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/pattern/pattern_editor.h"
#include "editor/structure/main_screen.h"
#include "editor/tests/editor_rig.h"
#include "pc/midi_router.h"
#include "pc/mpu401.h"
#include "pc/sound/synth/embedded_synth.h"

namespace {

constexpr int kRateHz = 48000;
constexpr int kBlock = pc::EmbeddedSynth::kBlockFrames;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

float Magnitude(const std::vector<float>& stereo, size_t frame) {
  return std::fabs(stereo[2 * frame]) + std::fabs(stereo[2 * frame + 1]);
}

// Feeds the editor's loop the keys it is given, one each time it waits for a key, as a user
// types them; once they are used up the loop is left. The moment each key was handed over is
// kept, for the handling time.
class KeyFeed : public pc::Frontend {
 public:
  struct Handled {};
  void WaitForKey(pc::Machine& machine) override {
    if (next_ == keys_.size()) throw Handled{};
    if (beforeEach_) beforeEach_();
    delivered_ = Clock::now();
    machine.keyboard.Push(keys_[next_++]);
  }
  void WaitFrame(pc::Machine&) override {}
  void Feed(std::vector<pc::BiosKey> keys, std::function<void()> beforeEach) {
    keys_ = std::move(keys);
    next_ = 0;
    beforeEach_ = std::move(beforeEach);
  }
  Clock::time_point Delivered() const { return delivered_; }

 private:
  std::vector<pc::BiosKey> keys_;
  size_t next_ = 0;
  std::function<void()> beforeEach_;
  Clock::time_point delivered_;
};

// The editor on a new soundtrack with one pattern, its cursor on the note of track 1, the
// MPU-401's messages going into `sink`.
struct NoteKeyRig {
  explicit NoteKeyRig(pc::MidiSink* sink)
      : router(rig.machine, rig.machine.midiLog, sink), mpu(0x330, router) {
    rig.machine.ports.Map(0x330, 2, mpu);  // in place of the rig's, before start-up readies it
    rig.StartUp();
    editor::Editor& editor = rig.editor;
    editor.edits.AllocatePattern(editor.toolkit.Guard());
    editor.edits.SetOrderEntry(0, 0);
    editor.pattern.cursorColumn = 4;
    rig.machine.SetFrontend(&keys);
  }
  // The note keys typed one after the other into the cell mode's loop, each on row 0, as a
  // user presses them: the loop is entered once, so each key costs what it costs a user (its
  // handling and one redraw of the views), not a second redraw on entering the loop again.
  // The handling time of the last key, from the moment it was handed to the loop until the
  // loop waits for the next.
  double Type(const std::string& notes) {
    std::vector<pc::BiosKey> typed;
    for (char note : notes) typed.push_back(pc::BiosKey{uint8_t(note), 0x1E});
    keys.Feed(typed, [this] { rig.editor.pattern.cursorRow = 0; });
    try {
      editor::PatternEditor(rig.editor);
    } catch (const KeyFeed::Handled&) {
    }
    const double handling = Seconds(Clock::now() - keys.Delivered());
    rig.editor.pattern.cursorRow = 0;
    return handling;
  }

  editor::testing::EditorRig rig;
  pc::MidiRouter router;
  pc::Mpu401 mpu;
  KeyFeed keys;
};

// The frames of FluidSynth's own attack for the previewed piano note, to the threshold.
int64_t AttackFrames(pc::EmbeddedSynth& synth, float& threshold) {
  synth.StartClock(0);
  std::vector<float> out(2 * kRateHz);
  pc::MidiMessage on;
  on.length = 3;
  on.bytes = {0x90, 0x24, 0x68};
  on.prompt = true;
  synth.Send(on);
  synth.Render(out.data(), kRateHz);
  float peak = 0;
  for (int i = 0; i < kRateHz; ++i) peak = std::max(peak, Magnitude(out, i));
  threshold = 0.05f * peak;
  for (int i = 0; i < kRateHz; ++i)
    if (Magnitude(out, i) >= threshold) return i;
  return -1;
}

struct Latency {
  double seconds = 0;  // key event to the note's first sample, worst case
  double handling = 0;
};

// One press: the device has just taken its buffer (worst case: a whole buffer until the next
// callback), the key is handled, callbacks render until the onset.
Latency OnePress(NoteKeyRig& keys, pc::EmbeddedSynth& synth, int bufferFrames, int64_t attack,
                 float threshold) {
  std::vector<float> out(2 * size_t(bufferFrames));
  // Quiet first: the previous note released and died away.
  keys.rig.editor.patternEditing.previewNote = 0;
  for (int i = 0; i < kRateHz / bufferFrames; ++i) synth.Render(out.data(), bufferFrames);
  const int64_t callbackFrame = synth.FramePosition();
  double handling = keys.Type("a");
  int64_t onset = -1;
  for (int n = 0; n < 400 && onset < 0; ++n) {
    int64_t first = synth.FramePosition();
    synth.Render(out.data(), bufferFrames);
    for (int i = 0; i < bufferFrames; ++i) {
      if (Magnitude(out, i) >= threshold) {
        onset = first + i;
        break;
      }
    }
  }
  keys.Type(" ");  // releases the preview
  Latency latency;
  if (onset < 0) {
    latency.seconds = -1;
    return latency;
  }
  latency.handling = handling;
  latency.seconds = double(bufferFrames + (onset - callbackFrame - attack)) / kRateHz + handling;
  return latency;
}

// Forwards the router's messages to the synthesizer, as the tick grid would place them: not
// prompt, stamped at the frame the device is about to render.
class TickGridSink : public pc::MidiSink {
 public:
  explicit TickGridSink(pc::EmbeddedSynth& synth) : synth_(synth) {}
  void Send(const pc::MidiMessage& message) override {
    pc::MidiMessage timed = message;
    timed.prompt = false;
    timed.timeNs = synth_.FramePosition() * 1'000'000'000 / kRateHz;
    synth_.Send(timed);
  }

 private:
  pc::EmbeddedSynth& synth_;
};

void BM_KeyToFirstSample(benchmark::State& state) {
  const int bufferFrames = int(state.range(0));
  pc::EmbeddedSynth synth(pc::SynthOptions{"", kRateHz, 50'000'000});
  if (!synth.WaitLoaded()) {
    state.SkipWithError(synth.Error().c_str());
    return;
  }
  float threshold = 0;
  const int64_t attack = AttackFrames(synth, threshold);
  TickGridSink tickGrid(synth);
  NoteKeyRig prompt(&synth);
  NoteKeyRig timed(&tickGrid);
  synth.StartClock(0);
  Latency now, grid;
  for (auto _ : state) {
    now = OnePress(prompt, synth, bufferFrames, attack, threshold);
    grid = OnePress(timed, synth, bufferFrames, attack, threshold);
    if (now.seconds < 0 || grid.seconds < 0) {
      state.SkipWithError("the previewed note never sounded");
      return;
    }
  }
  const double goal = double(bufferFrames + kBlock) / kRateHz;
  state.counters["latencyMs"] = now.seconds * 1e3;
  state.counters["handlingMs"] = now.handling * 1e3;
  state.counters["goalMs"] = goal * 1e3;
  state.counters["vsGoal"] = now.seconds / goal;
  state.counters["vsTickGrid"] = now.seconds / grid.seconds;
}
BENCHMARK(BM_KeyToFirstSample)->Arg(256)->Arg(1024)->Iterations(20)->Unit(benchmark::kMillisecond);

class Discard : public pc::MidiSink {
 public:
  void Send(const pc::MidiMessage&) override {}
};

void BM_KeyToScreen(benchmark::State& state) {
  Discard discard;
  NoteKeyRig keys(&discard);
  uint8_t* page = keys.rig.machine.memory.At(pc::kTextSegment);
  std::vector<uint8_t> rows(33 * 160, 0x07);
  double perKey = 0, copy = 0;
  for (auto _ : state) {
    constexpr int kKeys = 2000;
    std::string notes;
    for (int i = 0; i < kKeys; ++i) notes += "asdfghj"[i % 7];
    Clock::time_point start = Clock::now();
    keys.Type(notes);
    perKey = Seconds(Clock::now() - start) / kKeys;
    start = Clock::now();
    for (int i = 0; i < kKeys; ++i) {
      std::memcpy(page + 6 * 160, rows.data(), 8 * 160);
      std::memcpy(page + 18 * 160, rows.data() + 8 * 160, 25 * 160);
      benchmark::ClobberMemory();
    }
    copy = Seconds(Clock::now() - start) / kKeys;
  }
  state.counters["keyUs"] = perKey * 1e6;
  state.counters["frameShare"] = perKey / (1.0 / 60);
  state.counters["vsRowCopy"] = perKey / copy;
}
BENCHMARK(BM_KeyToScreen)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
