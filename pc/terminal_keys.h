// The keyboard as a terminal tells of it: the bytes it sends for keys (the kitty keyboard
// protocol, xterm's modifyOtherKeys and the plain escape sequences of xterm, VT220, rxvt and
// the linux console) turned into the keystrokes the window front-end would queue for the same
// keys. Pure: bytes in, events out; the terminal front-end does the reading and writing.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard.h"
#include "pc/keys.h"

namespace pc {

// One thing the terminal told of the keyboard.
struct TerminalKeyEvent {
  enum class Kind : uint8_t {
    Press,      // a keystroke to queue: `key` (heldFlags = its modifiers, hostKey its key)
    Repeat,     // the same, from the key held down (the terminal's autorepeat)
    Release,    // the key `key.hostKey` went up (only terminals that report releases)
    Modifiers,  // only the held modifiers changed (a lone Shift, Ctrl or Alt went down or up)
  };
  Kind kind = Kind::Press;
  // The keystroke as the window front-end would queue it for the same key: the BIOS pair of
  // pc/keys.h (BiosPairFor) for the key and its modifiers, heldFlags = the modifiers,
  // usPosition as the window sets it, hostKey = a stable number of the physical key (1 ..
  // Keyboard::kHostKeys-1, the same for its press, repeats and release; 0 when the terminal
  // will never report its release). A Release or Modifiers event may carry a modifier key's own
  // hostKey with character = scan = 0.
  BiosKey key;
  // The modifiers held after this event (ShiftFlag bits), when the terminal says (the kitty
  // protocol tells them with every key and reports lone modifier keys); flagsKnown false: the
  // terminal does not tell, leave the held flags as they are.
  bool flagsKnown = false;
  uint8_t shiftFlags = 0;
};

// A key that stands in for a combination a terminal keeps for itself (Shift+Ins pastes,
// Shift+PgUp scrolls back) or cannot send apart from another (Ctrl+Enter is Enter, Shift+F1 is
// F11 on rxvt). Each `typed` key has no meaning of its own in the editor,
// so taking it for `means` changes nothing else. The README's "Keys in a terminal" lists them.
struct TerminalKeyAlternative {
  KeyPress typed;
  KeyPress means;
  // Only while the terminal does not speak the kitty keyboard protocol, which sends the
  // combination itself; otherwise in every terminal.
  bool withoutKitty;
  std::string_view why;
};
std::span<const TerminalKeyAlternative> TerminalKeyAlternatives();

// In a terminal that reports no key releases, this key (pressed alone) holds Alt down until it
// is pressed again, so that the music can run fast without a held Alt key.
inline constexpr KeyPress kAltLatchKey{NamedKey::F4, 0, 0};

// A keystroke the decoder has found, before it becomes an event (terminal_key_strokes.h).
struct TerminalStroke;

class TerminalKeyDecoder {
 public:
  // Bytes read from the terminal, in any pieces: the events they complete are appended to `out`.
  // Replies of the terminal to the queries of KeyboardModesOn are swallowed (never keys).
  void Feed(std::string_view bytes, std::vector<TerminalKeyEvent>& out);
  // A lone ESC or an unfinished sequence waits for more bytes. The front-end waits at most
  // kEscapeWaitMs for more, then calls Flush, which takes what waits as keys (ESC = Esc).
  static constexpr int kEscapeWaitMs = 25;
  bool Waiting() const { return !pending_.empty(); }
  void Flush(std::vector<TerminalKeyEvent>& out);
  // What the terminal answered: it speaks the kitty keyboard protocol (reports releases).
  bool KittyProtocol() const { return kittyReleases_; }
  // The terminal has answered the queries of KeyboardModesOn (its device attributes came, after
  // the kitty answer if there is one): KittyProtocol() is final.
  bool Answered() const { return answered_; }
  // The front-end asked for the cursor position (CSI 6n): the next CSI 1;n R is its answer,
  // not Shift+F3 as xterm sends it.
  void ExpectCursorReport() { ++cursorReportsDue_; }

  // One decoded key before it becomes a keystroke, and one CSI sequence's parts (named here for
  // the decoder's own helpers).
  struct Csi;

 private:
  // Decodes the sequence at the front of `bytes`: the bytes it takes, 0 when it is unfinished
  // (only when `final` is false; a final parse always takes at least one byte).
  size_t ParseOne(std::string_view bytes, bool final, std::vector<TerminalKeyEvent>& out);
  size_t ParseEscape(std::string_view bytes, bool final, std::vector<TerminalKeyEvent>& out);
  size_t ParseCsi(std::string_view bytes, bool final, std::vector<TerminalKeyEvent>& out);
  size_t ParseSs3(std::string_view bytes, bool final, std::vector<TerminalKeyEvent>& out);
  size_t ParseString(std::string_view bytes, bool final);
  size_t ParseText(std::string_view bytes, bool final, std::vector<TerminalKeyEvent>& out);
  void Dispatch(const Csi& csi, std::vector<TerminalKeyEvent>& out);
  void CodeEvent(const Csi& csi, int code, int mods, int eventType,
                 std::vector<TerminalKeyEvent>& out);
  void Drain(bool final, std::vector<TerminalKeyEvent>& out);
  void Emit(TerminalStroke stroke, std::vector<TerminalKeyEvent>& out);
  void EmitModifierKey(int code, int mods, int eventType, std::vector<TerminalKeyEvent>& out);
  void FocusLost(std::vector<TerminalKeyEvent>& out);
  uint8_t HeldFlagsFor(int mods);

  std::string pending_;
  bool kittyReleases_ = false;
  bool answered_ = false;
  bool linuxConsole_ = false;  // its device attributes said so
  bool inPaste_ = false;
  bool altLatched_ = false;
  int cursorReportsDue_ = 0;
  // Prefix Alt: the ESC in front of the key being decoded (the legacy Alt).
  bool escapePrefix_ = false;
  // The modifier keys held, by their kitty numbers less 57441 (left Shift first).
  uint16_t modifierKeysHeld_ = 0;
  // Keys reported down and not yet up, so that leaving the terminal lets them go.
  std::bitset<1024> down_;
};

// Written to the terminal when the front-end starts: pushes the kitty keyboard protocol's flags
// the editor needs (disambiguate, report event types, report all keys as escapes, ...), turns
// on xterm's modifyOtherKeys (level 2) for terminals without it, and asks which the terminal
// took (the kitty query, then a primary device attributes request as the answer's end). It also
// turns on bracketed paste and focus reports, which the decoder takes apart. The kitty protocol
// keeps its flags per screen: write this after switching to the alternate screen.
std::string_view KeyboardModesOn();
// Written on every exit (normal, signal, crash), and before a child program takes the terminal:
// gives the terminal its keyboard back. Before switching back from the alternate screen.
std::string_view KeyboardModesOff();

}  // namespace pc
