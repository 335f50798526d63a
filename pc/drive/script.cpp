#include "pc/drive/script.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "pc/keys.h"
#include "pc/midi_input.h"

namespace pc {
namespace {

struct ModifierName {
  std::string_view name;
  uint8_t flag;
};

constexpr std::array<ModifierName, 3> kModifiers{{
    {"Shift", kLeftShift},
    {"Ctrl", kCtrl},
    {"Alt", kAlt},
}};

std::optional<uint8_t> ModifierFromName(std::string_view name) {
  for (const ModifierName& modifier : kModifiers) {
    if (name == modifier.name) return modifier.flag;
  }
  return std::nullopt;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Splits off the next blank-separated word of `rest`.
std::string_view NextWord(std::string_view& rest) {
  rest = TrimLeft(rest);
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// After a command's arguments only blanks or a comment may follow. The comment needs a blank
// before it so that "key #" still types the hash sign.
bool OnlyCommentLeft(std::string_view rest) {
  std::string_view trimmed = TrimLeft(rest);
  if (trimmed.empty()) return true;
  return trimmed.size() < rest.size() && trimmed.front() == '#';
}

bool ParseNumber(std::string_view word, uint64_t limit, uint64_t& value) {
  if (word.empty() || word.size() > 10) return false;
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  return value <= limit;
}

// Two hex digits, either case.
bool ParseHexByte(std::string_view word, uint8_t& value) {
  if (word.size() != 2) return false;
  value = 0;
  for (char c : word) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return false;
    value = uint8_t(value * 16 + digit);
  }
  return true;
}

// The rest of a "midi-in" line: a status byte of a channel voice message and exactly the data
// bytes it takes, then nothing but a comment.
bool ParseMidiMessage(std::string_view rest, std::vector<uint8_t>& bytes) {
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    if (word[0] == '#') break;
    uint8_t value = 0;
    if (!ParseHexByte(word, value)) return false;
    bytes.push_back(value);
  }
  if (bytes.empty()) return false;
  uint8_t length = ChannelMessageLength(bytes[0]);
  if (length == 0 || bytes.size() != length) return false;
  for (size_t i = 1; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x80) return false;
  }
  return true;
}

// The rest of a "clock-in" line: F8, FA, FB, FC, or F2 and the song position's two data bytes.
bool ParseClockMessage(std::string_view rest, std::vector<uint8_t>& bytes) {
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    if (word[0] == '#') break;
    uint8_t value = 0;
    if (!ParseHexByte(word, value)) return false;
    bytes.push_back(value);
  }
  if (bytes.empty() || bytes.size() != FollowedMessageLength(bytes[0])) return false;
  for (size_t i = 1; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x80) return false;
  }
  return true;
}

// A decimal number with an optional fraction ("120", "173.2") within [low, high].
bool ParseDecimal(std::string_view word, double low, double high, double& value) {
  if (word.empty() || word.size() > 16) return false;
  bool point = false;
  int digits = 0;
  for (char c : word) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  if (digits == 0 || word.back() == '.') return false;
  value = std::stod(std::string(word));
  return value >= low && value <= high;
}

// The rest of a "clocks" line: N BPM [BPM2] [jitter MS SEED].
bool ParseClocks(std::string_view rest, ScriptCommand& command, std::string& reason) {
  ScriptClocks& clocks = command.clocks;
  if (!ParseNumber(NextWord(rest), kMaxClocksPerCommand, command.count) || command.count == 0 ||
      !ParseDecimal(NextWord(rest), kMinScriptBpm, kMaxScriptBpm, clocks.bpm)) {
    reason = "expected a number of clocks and a tempo in BPM";
    return false;
  }
  clocks.bpmEnd = clocks.bpm;
  std::string_view word = NextWord(rest);
  if (!word.empty() && word[0] != '#' && word != "jitter") {
    if (!ParseDecimal(word, kMinScriptBpm, kMaxScriptBpm, clocks.bpmEnd)) {
      reason = "expected the tempo at the end of the run in BPM";
      return false;
    }
    word = NextWord(rest);
  }
  if (word == "jitter") {
    if (!ParseDecimal(NextWord(rest), 0, 1000, clocks.jitterMs) ||
        !ParseNumber(NextWord(rest), 0xFFFFFFFF, clocks.seed)) {
      reason = "expected the jitter in ms and a seed after \"jitter\"";
      return false;
    }
    word = NextWord(rest);
  }
  if (!word.empty() && word[0] != '#') {
    reason = "unexpected text after the command";
    return false;
  }
  return true;
}

// Parses one line that is not blank and not a comment; false with `reason` set when malformed.
bool ParseCommand(std::string_view line, ScriptCommand& command, std::string& reason) {
  std::string_view rest = line;
  std::string_view verb = NextWord(rest);

  if (verb == "type") {
    // The text starts after the single blank behind "type"; further blanks are typed.
    std::string_view text = line.substr(verb.size());
    if (!text.empty()) text.remove_prefix(1);
    command.kind = ScriptCommandKind::Type;
    for (char c : text) {
      std::optional<BiosKey> key = BiosPairFor(KeyPress{NamedKey::None, c, 0});
      if (!key) {
        reason = "no key of the keyboard types this text";
        return false;
      }
      command.keys.push_back(*key);
    }
    return true;
  }

  auto noMoreArguments = [&] {
    if (OnlyCommentLeft(rest)) return true;
    reason = "unexpected text after the command";
    return false;
  };

  if (verb == "key") {
    std::string_view name = NextWord(rest);
    command.kind = ScriptCommandKind::Key;
    BiosKey key;
    bool queued = false;
    if (name.empty() || !ParseKeyName(name, key, queued)) {
      reason = "unknown key name";
      return false;
    }
    if (queued) command.keys.push_back(key);
    return noMoreArguments();
  }
  if (verb == "down" || verb == "again" || verb == "up") {
    command.kind = verb == "down"    ? ScriptCommandKind::Down
                   : verb == "again" ? ScriptCommandKind::Again
                                     : ScriptCommandKind::Up;
    std::string_view name = NextWord(rest);
    BiosKey key;
    bool queued = false;
    if (name.empty() || !ParseKeyName(name, key, queued)) {
      reason = "unknown key name";
      return false;
    }
    if (!queued) {
      reason = "the keyboard types nothing for this key";
      return false;
    }
    key.hostKey = ScriptHostKey(key);
    command.hostKey = key.hostKey;
    if (command.kind != ScriptCommandKind::Up) command.keys.push_back(key);
    return noMoreArguments();
  }
  if (verb == "hold" || verb == "release") {
    command.kind = verb == "hold" ? ScriptCommandKind::Hold : ScriptCommandKind::Release;
    std::optional<uint8_t> flag = ModifierFromName(NextWord(rest));
    if (!flag) {
      reason = "expected Shift, Ctrl or Alt";
      return false;
    }
    command.modifier = *flag;
    return noMoreArguments();
  }
  if (verb == "tick") {
    command.kind = ScriptCommandKind::Tick;
    if (!ParseNumber(NextWord(rest), kMaxTicksPerCommand, command.count)) {
      reason = "expected a number of interrupts from 0 to 1000000000";
      return false;
    }
    return noMoreArguments();
  }
  if (verb == "cell") {
    command.kind = ScriptCommandKind::Cell;
    uint64_t x = 0, y = 0;
    if (!ParseNumber(NextWord(rest), 79, x) || !ParseNumber(NextWord(rest), 49, y)) {
      reason = "expected a column 0 to 79 and a row 0 to 49";
      return false;
    }
    command.x = int(x);
    command.y = int(y);
    return noMoreArguments();
  }
  if (verb == "png") {
    command.kind = ScriptCommandKind::Png;
    command.path = std::string(NextWord(rest));
    if (command.path.empty()) {
      reason = "expected a file name";
      return false;
    }
    return noMoreArguments();
  }
  if (verb == "screen" || verb == "attrs" || verb == "midi" || verb == "midi-times") {
    command.kind = verb == "screen"       ? ScriptCommandKind::Screen
                   : verb == "attrs"      ? ScriptCommandKind::Attrs
                   : verb == "midi-times" ? ScriptCommandKind::MidiTimes
                                          : ScriptCommandKind::Midi;
    return noMoreArguments();
  }
  if (verb == "title") {
    command.kind = ScriptCommandKind::Title;
    return noMoreArguments();
  }
  if (verb == "midi-in") {
    command.kind = ScriptCommandKind::MidiIn;
    if (!ParseMidiMessage(rest, command.bytes)) {
      reason = "expected one channel message as hex bytes (status 80 to EF, then its data bytes)";
      return false;
    }
    return true;
  }
  if (verb == "clock-in") {
    command.kind = ScriptCommandKind::ClockIn;
    if (!ParseClockMessage(rest, command.bytes)) {
      reason = "expected a clock or transport message as hex bytes (F8, FA, FB, FC, F2 LL MM)";
      return false;
    }
    return true;
  }
  if (verb == "clocks") {
    command.kind = ScriptCommandKind::Clocks;
    return ParseClocks(rest, command, reason);
  }
  reason = "unknown command";
  return false;
}

// A key goes down once before it repeats or comes up, and comes up before it goes down again.
bool KeepsKeysInStep(const ScriptCommand& command, std::vector<uint16_t>& down,
                     std::string& reason) {
  auto at = std::find(down.begin(), down.end(), command.hostKey);
  bool isDown = at != down.end();
  switch (command.kind) {
    case ScriptCommandKind::Down:
      if (isDown) {
        reason = "the key is down already";
        return false;
      }
      down.push_back(command.hostKey);
      return true;
    case ScriptCommandKind::Again:
    case ScriptCommandKind::Up:
      if (!isDown) {
        reason = "the key is not down";
        return false;
      }
      if (command.kind == ScriptCommandKind::Up) down.erase(at);
      return true;
    default:
      return true;
  }
}

}  // namespace

uint16_t ScriptHostKey(const BiosKey& key) {
  // Past the window's host keys (SDL scan codes + 1), so that the two never meet in one log.
  return uint16_t(0x200 + key.scan);
}

bool ParseKeyName(std::string_view name, BiosKey& key, bool& queued) {
  KeyPress press;
  // Modifiers come first, each followed by "+"; what remains is the key. "Ctrl++" is Ctrl with
  // the plus key, and a lone "+" is the plus character.
  bool more = true;
  while (more) {
    more = false;
    for (const ModifierName& modifier : kModifiers) {
      size_t length = modifier.name.size();
      if (name.size() > length + 1 && name.substr(0, length) == modifier.name &&
          name[length] == '+') {
        press.modifiers |= modifier.flag;
        name.remove_prefix(length + 1);
        more = true;
      }
    }
  }
  if (name.size() == 1) {
    unsigned char c = static_cast<unsigned char>(name[0]);
    if (c <= 0x20 || c >= 0x7F) return false;
    press.key = NamedKey::None;
    press.character = name[0];
  } else {
    std::optional<NamedKey> named = NamedKeyFromName(name);
    if (!named) return false;
    press.key = *named;
  }
  std::optional<BiosKey> pair = BiosPairFor(press);
  if (!pair && press.key == NamedKey::None) {
    // A character with no key at all is a bad name; a real key whose combination the BIOS
    // swallows is a keystroke that queues nothing.
    if (!BiosPairFor(KeyPress{NamedKey::None, press.character, 0})) return false;
  }
  queued = pair.has_value();
  if (pair) key = *pair;
  return true;
}

bool ParseScript(std::string_view source, Script& out, ScriptError& error) {
  out.commands.clear();
  // Editors that save UTF-8 may put a byte-order mark first; it is not part of the first line.
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  int lineNumber = 0;
  size_t position = 0;
  // The keys a "down" left down: "again" and "up" name one of them, "down" none.
  std::vector<uint16_t> down;
  while (position < source.size()) {
    size_t end = source.find('\n', position);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(position, end - position);
    position = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view content = TrimLeft(line);
    if (content.empty() || content.front() == '#') continue;
    ScriptCommand command;
    command.lineNumber = lineNumber;
    std::string reason;
    bool parsed = ParseCommand(content, command, reason);
    if (parsed && !KeepsKeysInStep(command, down, reason)) parsed = false;
    if (!parsed) {
      error = ScriptError{lineNumber, std::string(line), reason};
      return false;
    }
    out.commands.push_back(std::move(command));
  }
  return true;
}

}  // namespace pc
