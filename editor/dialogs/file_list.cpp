#include "editor/dialogs/file_list.h"

#include <algorithm>
#include <cstring>

#include "pc/dos_api/dos_calls.h"
#include "ui/toolkit.h"

namespace editor {
namespace {

constexpr uint8_t kSearchDone = 0xFF;  // AL when no (further) file matches

// An unopened FCB: drive byte, eight name bytes, three extension bytes, then room that DOS
// uses during the search.
constexpr int kFcbBytes = 37;
// What the search leaves in the transfer area: the drive byte and a 32-byte directory entry.
constexpr int kFoundName = 1;
constexpr int kFoundSize = 1 + 0x1C;

void Step(FileList& list, bool down) {
  int index = list.listTop + list.listRow;
  if (down) {
    if (index + 1 >= list.Count()) return;
    if (list.listRow < kFileListRows - 1) {
      ++list.listRow;
    } else {
      ++list.listTop;
    }
  } else {
    if (index == 0) return;
    if (list.listRow > 0) {
      --list.listRow;
    } else {
      --list.listTop;
    }
  }
}

}  // namespace

FileList BuildFileList(pc::DosCaller& dos) {
  FileList list;
  std::array<uint8_t, kFcbBytes> fcb{};
  std::memcpy(&fcb[1], "????????TRK", 11);
  std::array<uint8_t, 64> found{};

  pc::dos::SetTransferArea(dos, found.data());
  for (bool first = true; list.Count() < kMaxFileListEntries; first = false) {
    pc::DosResult result = first ? pc::dos::FindFirst(dos, fcb.data()) : pc::dos::FindNext(dos);
    if (result.carry || uint8_t(result.ax) == kSearchDone) break;
    FileListEntry entry;
    std::memcpy(entry.name.data(), &found[kFoundName], entry.name.size());
    entry.size = uint32_t(found[kFoundSize]) | uint32_t(found[kFoundSize + 1]) << 8 |
                 uint32_t(found[kFoundSize + 2]) << 16 | uint32_t(found[kFoundSize + 3]) << 24;
    list.entries.push_back(entry);
  }
  // DOS gives the files in the order of its directory; the list shows them by name. Bytes
  // compare unsigned, so names with code page letters sort after the ASCII ones.
  std::stable_sort(list.entries.begin(), list.entries.end(),
                   [](const FileListEntry& a, const FileListEntry& b) {
                     return std::memcmp(a.name.data(), b.name.data(), a.name.size()) < 0;
                   });
  return list;
}

bool MoveInFileList(FileList& list, const pc::BiosKey& key) {
  if (ui::IsExtendedKey(key, ui::kScanDown)) {
    Step(list, true);
  } else if (ui::IsExtendedKey(key, ui::kScanUp)) {
    Step(list, false);
  } else if (ui::IsExtendedKey(key, ui::kScanPgDn)) {
    for (int i = 0; i < kFileListRows; ++i) Step(list, true);
  } else if (ui::IsExtendedKey(key, ui::kScanPgUp)) {
    for (int i = 0; i < kFileListRows; ++i) Step(list, false);
  } else if (ui::IsExtendedKey(key, ui::kScanHome)) {
    list.listTop = 0;
    list.listRow = 0;
  } else if (ui::IsExtendedKey(key, ui::kScanEnd)) {
    if (list.Count() <= kFileListRows - 1) {
      list.listTop = 0;
      list.listRow = std::max(0, list.Count() - 1);
    } else {
      list.listTop = list.Count() - kFileListRows;
      list.listRow = kFileListRows - 1;
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace editor
