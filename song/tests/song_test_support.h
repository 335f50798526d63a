// What the song tests share: a machine working in a fresh directory, a stand-in for the
// program's guard that records what it would have shown, files on the host, random soundtracks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "song/soundtrack.h"

namespace song::testing {

// A directory of its own under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Passes requests to the machine's DOS services and records them; a failure comes back to the
// caller as it does from the program's guard after its box.
class GuardStandIn : public pc::DosCaller {
 public:
  explicit GuardStandIn(pc::DosCaller& dos) : dos_(dos) {}
  pc::DosResult Call(const pc::DosRequest& request) override;
  void Failure(uint16_t code) override { shown.push_back(code); }
  int Count(pc::DosFunction function) const;

  std::vector<pc::DosFunction> functions;  // every request's function
  std::vector<uint16_t> shown;             // every error the guard would have shown

 private:
  pc::DosCaller& dos_;
};

inline constexpr int kTestYear = 1994, kTestMonth = 6, kTestDay = 15;

// A deterministic machine whose DOS works in `directory` and whose date is fixed.
std::unique_ptr<pc::Machine> MakeMachine(const std::filesystem::path& directory);

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Fills `song` with `patterns` random patterns (allocated through `dos`) and a random header
// that a loader accepts: names, settings, reserved bytes, a valid structure.
void MakeRandomSoundtrack(Soundtrack& song, pc::DosCaller& dos, pc::Memory& memory, int patterns,
                          std::mt19937& random);

}  // namespace song::testing
