// DOS file handles (3Ch, 3Dh, 3Fh, 40h, 3Eh) on host files of one directory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/dos.h"
#include "pc/dos_api/dos_calls.h"
#include "pc/os/file_replacement.h"

namespace pc {

class DosFileTable {
 public:
  // DOS's own limit: 20 handles per process, the first five taken by the standard devices.
  static constexpr int kHandles = 20;
  static constexpr int kStandardHandles = 5;

  explicit DosFileTable(std::string directory) : directory_(std::move(directory)) {}
  ~DosFileTable();  // a save that was never closed leaves the old file as it was
  DosFileTable(const DosFileTable&) = delete;
  DosFileTable& operator=(const DosFileTable&) = delete;

  DosResult Create(const char* name, uint16_t attributes);
  DosResult Open(const char* name, uint8_t mode);
  DosResult Read(uint16_t handle, void* buffer, uint16_t count);
  DosResult Write(uint16_t handle, const void* buffer, uint16_t count);
  DosResult Close(uint16_t handle, bool verify);
  void CloseAll(bool verify);  // terminate closes what the program left open

  int OpenCount() const;  // the program's own handles, the standard ones not counted

 private:
  struct Slot {
    bool used = false;
    int fd = -1;
    dos::Access access = dos::Access::Read;
    // A created file is written to a temporary file and replaces the file of its name (through
    // links) on close, unless a write fell short or failed (`failed`): then the old file stays
    // as it was.
    std::unique_ptr<FileReplacement> replacement;
    bool failed = false;
  };

  int FreeSlot() const;
  Slot* Find(uint16_t handle);
  std::string PathOf(const std::string& hostName) const { return directory_ + "/" + hostName; }

  std::string directory_;
  std::array<Slot, kHandles> slots_{};
};

// Removes what saves of programs that were killed between their create and their close left in
// `directory`, the program's current directory: the editor does it as it starts. (Each save
// also removes those of its own name.)
void RemoveDeadSaves(const std::string& directory);

}  // namespace pc
