#include "editor/session/recovery.h"

#include <ctime>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/session/journal_format.h"
#include "song/pattern_codec.h"

namespace editor {

namespace {

constexpr int kBoxX = 9, kBoxY = 24, kBoxWidth = 60;
constexpr uint8_t kBoxAttribute = 0x4F;

// The soundtrack file of a recovered song, as a save would write it.
std::vector<uint8_t> SoundtrackFile(const SongSnapshot& song) {
  std::vector<uint8_t> file(song.header.bytes.begin(), song.header.bytes.end());
  std::vector<uint8_t> code(song::kMaxPatternCodeBytes);
  size_t count = song.patterns.size() / song::pattern::kBlockBytes;
  for (size_t p = 0; p < count; ++p) {
    std::span<const uint8_t, song::pattern::kBlockBytes> block(
        song.patterns.data() + p * song::pattern::kBlockBytes, song::pattern::kBlockBytes);
    size_t length =
        song::CompressPattern(block, std::span<uint8_t, song::kMaxPatternCodeBytes>(code));
    file.insert(file.end(), code.begin(), code.begin() + long(length));
  }
  return file;
}

std::string KeptName(const SongSnapshot& song) {
  std::string base(song.fileName.Base());
  base.erase(base.find_last_not_of(' ') + 1);
  for (char& c : base)
    if (c == '/' || c == '\\' || c == '.') c = '_';
  if (base.empty()) base = "UNTITLED";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return "recovered-" + base + "-" + stamp + ".TRK";
}

// Lines of at most `width` characters, blank-padded, from `text` cut at any character.
std::string Wrapped(const std::string& text, size_t width) {
  std::string lines;
  for (size_t at = 0; at < text.size(); at += width) {
    std::string line = text.substr(at, width);
    line.resize(width, ' ');
    lines += line + "\r";
  }
  return lines;
}

// A box in the confirmations' style; returns true for "y", false for "n" when asking, or after
// any key when only telling.
bool Box(Editor& editor, const std::string& text, int lines, bool asking) {
  ui::UiToolkit& ui = editor.toolkit;
  ui.OpenWindow(kBoxX, kBoxY, kBoxWidth, lines);
  ui.DrawFrame(kBoxX, kBoxY, kBoxWidth, lines, 1, kBoxAttribute);
  ui.PrintText(text.c_str(), kBoxAttribute);
  bool yes = false;
  for (;;) {
    pc::BiosKey key = ui.ReadKey();
    if (!asking) break;
    if (key.character == 'y' || key.character == 'n') {
      yes = key.character == 'y';
      break;
    }
  }
  ui.CloseWindow();
  return yes;
}

void Decline(Editor& editor, const std::string& journal, const SongSnapshot& song) {
  pc::StateStore& store = editor.journal.Store();
  std::string path;
  if (store.Keep(KeptName(song), SoundtrackFile(song), path)) {
    store.ReleaseClaim(journal, true);
    std::string text = "  The soundtrack is kept as:\r\r" + Wrapped("  " + path, kBoxWidth);
    int lines = 2 + int((path.size() + 2 + kBoxWidth - 1) / kBoxWidth);
    Box(editor, text, lines, false);
  } else {
    // Nothing is lost: the journal stays for the next start.
    store.ReleaseClaim(journal, false);
    Box(editor, "  The soundtrack could not be kept; it is offered again\r  at the next start.", 2,
        false);
  }
}

}  // namespace

void OfferRecovery(Editor& editor) {
  pc::StateStore& store = editor.journal.Store();
  if (!store.Available()) return;
  std::vector<std::string> journals = store.ClaimEndedJournals();
  bool restored = false;
  for (const std::string& path : journals) {
    std::vector<uint8_t> bytes;
    if (restored || !store.ReadFile(path, bytes)) {
      store.ReleaseClaim(path, false);
      continue;
    }
    JournalContents contents = ReadJournal(bytes);
    if (!contents.valid || contents.clean) {
      // Nothing unsaved in it (or nothing at all): it has served.
      store.ReleaseClaim(path, true);
      continue;
    }
    std::string text =
        "  A soundtrack was not saved when Notewright last ended.\r"
        "  Restore it?          <Y> - Yes     <N> - No\r";
    int lines = 2;
    if (contents.damaged) {
      text += "  Its journal was cut short: it comes back up to the cut.\r";
      ++lines;
    }
    if (Box(editor, text, lines, true)) {
      RestoreSnapshot(editor, contents.song, EditAction::SongRestored);
      store.ReleaseClaim(path, true);
      restored = true;
    } else {
      Decline(editor, path, contents.song);
    }
  }
}

}  // namespace editor
