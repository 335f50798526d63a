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
  Key,      // key NAME
  Type,     // type TEXT
  Hold,     // hold MOD
  Release,  // release MOD
  Tick,     // tick N
  Screen,   // screen
  Attrs,    // attrs
  Cell,     // cell X Y
  Midi,     // midi
  Png,      // png FILE
  Down,     // down NAME: the keystroke, and the key stays down
  Again,    // again NAME: the typematic repeat of a key that is down
  Up,       // up NAME: the key that is down is let go
  Title,    // title
  MidiIn,   // midi-in HEX...: one message as if a MIDI keyboard had sent it
};

struct ScriptCommand {
  ScriptCommandKind kind = ScriptCommandKind::Screen;
  int lineNumber = 0;
  // Key, Type, Down and Again: the pairs to queue, in order. A key the BIOS swallows
  // (Ctrl+Alt+Del, Ctrl+1) queues nothing, as on the real keyboard.
  std::vector<BiosKey> keys;
  uint16_t hostKey = 0;        // Down, Again and Up: the physical key (ScriptHostKey)
  uint8_t modifier = 0;        // Hold and Release: one ShiftFlag bit
  uint64_t count = 0;          // Tick
  int x = 0, y = 0;            // Cell
  std::string path;            // Png
  std::vector<uint8_t> bytes;  // MidiIn: one whole channel voice message
};

struct Script {
  std::vector<ScriptCommand> commands;
};

struct ScriptError {
  int lineNumber = 0;
  std::string line;    // the line as written
  std::string reason;  // what is wrong with it
};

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
