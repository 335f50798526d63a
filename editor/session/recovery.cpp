#include "editor/session/recovery.h"

#include <ctime>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/screen_cells.h"
#include "editor/session/journal_format.h"
#include "editor/session/startup.h"
#include "pc/dos_psp.h"

namespace editor {

namespace {

constexpr int kBoxX = 9, kBoxY = 24, kBoxWidth = 60;
constexpr uint8_t kBoxAttribute = 0x4F;
constexpr uint8_t kScanAltX = 0x2D;
// A path takes at most this many lines of the box; a longer one loses its middle.
constexpr size_t kPathLines = 6;
constexpr size_t kIndent = 2;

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

}  // namespace

std::vector<std::string> PathLines(const std::string& path, const std::string& home, size_t width) {
  std::string shown = path;
  if (!home.empty() && home != "/" && shown.size() > home.size() &&
      shown.compare(0, home.size(), home) == 0 && shown[home.size()] == '/') {
    shown = "~" + shown.substr(home.size());
  }
  // Broken after a '/' where one falls in the line's last third, else at the width.
  std::vector<std::string> lines;
  for (size_t at = 0; at < shown.size();) {
    size_t length = std::min(width, shown.size() - at);
    if (at + length < shown.size()) {
      size_t slash = shown.rfind('/', at + length - 1);
      if (slash != std::string::npos && slash >= at + width * 2 / 3) length = slash + 1 - at;
    }
    lines.push_back(shown.substr(at, length));
    at += length;
  }
  if (lines.size() > kPathLines) {
    // The start says where, the end says which file: the middle goes.
    std::vector<std::string> kept(lines.begin(), lines.begin() + kPathLines / 2);
    kept.back().replace(kept.back().size() - std::min<size_t>(3, kept.back().size()),
                        std::string::npos, "...");
    kept.insert(kept.end(), lines.end() - long(kPathLines - kPathLines / 2), lines.end());
    lines = kept;
  }
  return lines;
}

namespace {

std::string Home(Editor& editor) {
  return pc::EnvironmentValue(editor.machine.memory, editor.machine.dos.PspSegment(), "HOME")
      .value_or("");
}

// The box's lines: the text's, then the path's, indented.
std::vector<std::string> WithPath(Editor& editor, std::vector<std::string> lines,
                                  const std::string& path) {
  for (std::string& line : PathLines(path, Home(editor), kBoxWidth - kIndent))
    lines.push_back(std::string(kIndent, ' ') + line);
  return lines;
}

// A box in the confirmations' style; returns true for "y", false for "n" when asking, or after
// any key when only telling. Alt+X ends the program there as everywhere (the journals stay for
// the next start), and so does the window's close, through the machine's close handler. The
// lines are cut at the box's width and drawn cell by cell, so that no character of a path is
// taken for an escape and nothing reaches the frame.
bool Box(Editor& editor, const std::vector<std::string>& lines, bool asking) {
  ui::UiToolkit& ui = editor.toolkit;
  int height = int(lines.size());
  ui.OpenWindow(kBoxX, kBoxY, kBoxWidth, height);
  ui.DrawFrame(kBoxX, kBoxY, kBoxWidth, height, 1, kBoxAttribute);
  ScreenCells cells(editor.machine.memory);
  for (int row = 0; row < height; ++row) {
    const std::string& line = lines[size_t(row)];
    for (int column = 0; column < kBoxWidth && size_t(column) < line.size(); ++column)
      cells.Put(kBoxX + 1 + column, kBoxY + 1 + row, uint8_t(line[size_t(column)]), kBoxAttribute);
  }
  bool yes = false;
  for (;;) {
    pc::BiosKey key = ui.ReadKey();
    if ((key.character == 0 || key.character == 0xE0) && key.scan == kScanAltX) Shutdown(editor);
    if (!asking) break;
    if (key.character == 'y' || key.character == 'n') {
      yes = key.character == 'y';
      break;
    }
  }
  ui.CloseWindow();
  return yes;
}

// The journal is let go: removed when it has served, or left where it is when it was moved
// aside already (a damaged one is never removed).
void Finish(pc::StateStore& store, const std::string& journal, bool damaged, bool remove) {
  if (!damaged) store.ReleaseClaim(journal, remove);
}

void Decline(Editor& editor, const std::string& journal, bool damaged, const SongSnapshot& song) {
  pc::StateStore& store = editor.journal.Store();
  std::string path;
  if (store.Keep(KeptName(song), RecoveredSoundtrackFile(song), path)) {
    Finish(store, journal, damaged, true);
    Box(editor, WithPath(editor, {"  The soundtrack is kept as:", ""}, path), false);
  } else {
    // Nothing is lost: the journal stays for the next start.
    Finish(store, journal, damaged, false);
    Box(editor, {"  The soundtrack could not be kept; it is offered again", "  at the next start."},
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
    if (contents.newer) {
      // A later version's: left exactly as it is, for that version.
      store.ReleaseClaim(path, false);
      continue;
    }
    if (!contents.damaged && (!contents.valid || contents.clean)) {
      // Nothing unsaved in it (or nothing at all): it has served.
      store.ReleaseClaim(path, true);
      continue;
    }
    // Bytes this version cannot read may still be someone's work: moved aside, never removed.
    std::string aside;
    if (contents.damaged) {
      aside = store.MoveAside(path);
      if (aside.empty()) store.ReleaseClaim(path, false);
    }
    if (!contents.valid || contents.clean) {
      std::vector<std::string> lines = {"  A journal that Notewright cannot read is kept as:", ""};
      if (aside.empty()) lines[0] = "  A journal that Notewright cannot read stays as:";
      Box(editor, WithPath(editor, lines, aside.empty() ? path : aside), false);
      continue;
    }
    std::vector<std::string> lines = {"  A soundtrack was not saved when Notewright last ended.",
                                      "  Restore it?          <Y> - Yes     <N> - No"};
    if (contents.damaged) {
      lines.push_back("  Its journal was cut short: it comes back up to the cut.");
      if (!aside.empty()) {
        lines.push_back("  The journal is kept as:");
        lines = WithPath(editor, lines, aside);
      }
    }
    if (Box(editor, lines, true)) {
      RestoreSnapshot(editor, contents.song, EditAction::SongRestored);
      Finish(store, path, contents.damaged, true);
      restored = true;
    } else {
      Decline(editor, path, contents.damaged, contents.song);
    }
  }
}

}  // namespace editor
