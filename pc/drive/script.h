// A driving script: one command a line (keys, held modifiers, timer interrupts, dumps), read
// and checked as a whole before the program starts, so that a bad line never runs halfway.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard.h"

namespace pc {

enum class ScriptCommandKind {
  Key,        // key NAME
  Type,       // type TEXT
  Hold,       // hold MOD
  Release,    // release MOD
  Tick,       // tick N
  Screen,     // screen
  Attrs,      // attrs
  Cell,       // cell X Y
  Midi,       // midi
  Png,        // png FILE
  Down,       // down NAME: the keystroke, and the key stays down
  Again,      // again NAME: the typematic repeat of a key that is down
  Up,         // up NAME: the key that is down is let go
  Title,      // title
  MidiIn,     // midi-in HEX...: one message as if a MIDI keyboard had sent it
  ClockIn,    // clock-in HEX...: one clock or transport message at the MIDI input
  Clocks,     // clocks N BPM [BPM2] [jitter MS SEED]: a run of clocks at the MIDI input
  MidiTimes,  // midi-times: the MIDI bytes written since the last dump, with their times
};

// A run of clocks: `count` of them at `bpm` (24 a beat), the tempo moving evenly to `bpmEnd`
// over the run, each moved off its place by up to `jitterMs` either way, as the generator
// seeded with `seed` says.
struct ScriptClocks {
  double bpm = 120;
  double bpmEnd = 120;
  double jitterMs = 0;
  uint64_t seed = 0;
};

struct ScriptCommand {
  ScriptCommandKind kind = ScriptCommandKind::Screen;
  int lineNumber = 0;
  // Key, Type, Down and Again: the pairs to queue, in order. A key the BIOS swallows
  // (Ctrl+Alt+Del, Ctrl+1) queues nothing, as on the real keyboard.
  std::vector<BiosKey> keys;
  uint16_t hostKey = 0;        // Down, Again and Up: the physical key (ScriptHostKey)
  uint8_t modifier = 0;        // Hold and Release: one ShiftFlag bit
  uint64_t count = 0;          // Tick, Clocks
  int x = 0, y = 0;            // Cell
  std::string path;            // Png
  std::vector<uint8_t> bytes;  // MidiIn, ClockIn: one whole message
  ScriptClocks clocks;         // Clocks (count: how many)
};

struct Script {
  std::vector<ScriptCommand> commands;
};

struct ScriptError {
  int lineNumber = 0;
  std::string line;    // the line as written
  std::string reason;  // what is wrong with it
};

// Largest number of clocks one "clocks" line may send, and the tempi it may name.
inline constexpr uint64_t kMaxClocksPerCommand = 10000000;
inline constexpr double kMinScriptBpm = 1, kMaxScriptBpm = 1000;

// Largest number of interrupts one "tick" may ask for.
inline constexpr uint64_t kMaxTicksPerCommand = 1000000000;

// The physical key a script's key NAME stands for, as `down`, `again` and `up` name it: one per
// scan code, so that "a" and "A" are the same key. Never 0.
uint16_t ScriptHostKey(const BiosKey& key);

// Parses a whole script. On the first malformed line returns false with `error` filled in and
// leaves `out` unspecified.
bool ParseScript(std::string_view source, Script& out, ScriptError& error);

// The pair a script's key NAME stands for: a single character, or Shift/Ctrl/Alt joined by "+"
// to a character or a key name ("Shift+Ins", "Ctrl+Enter", "Alt+x", "Ctrl++"). Returns false
// for a name no key has; `queued` is false when the BIOS queues nothing for the combination.
bool ParseKeyName(std::string_view name, BiosKey& key, bool& queued);

}  // namespace pc
