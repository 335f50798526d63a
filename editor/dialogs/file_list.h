// The load dialog's list of soundtrack files: what the directory search found, in name order,
// and where its eight-row window stands.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/dos.h"
#include "pc/keyboard.h"

namespace editor {

inline constexpr int kMaxFileListEntries = 1023;
inline constexpr int kFileListRows = 8;

struct FileListEntry {
  std::array<char, 8> name{};  // the base name, blank-padded as DOS keeps it
  uint32_t size = 0;           // in bytes
};

struct FileList {
  std::vector<FileListEntry> entries;  // at most kMaxFileListEntries
  int listTop = 0;                     // the entry in the window's top row
  int listRow = 0;                     // the bar's row, 0..7

  int Count() const { return int(entries.size()); }
  const FileListEntry& Chosen() const { return entries[listTop + listRow]; }
};

// Every normal file of the current directory whose extension is TRK, found through `dos`, at
// most kMaxFileListEntries of them, sorted by their blank-padded base names byte by byte.
FileList BuildFileList(pc::DosCaller& dos);

// The list's movement keys: Down, Up, PgDn, PgUp, Home and End. False for any other key.
bool MoveInFileList(FileList& list, const pc::BiosKey& key);

}  // namespace editor
