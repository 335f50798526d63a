// Scratch directories, host file helpers and short DOS request builders for the layer's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteHostFile(const std::string& path, const std::string& contents);
std::string ReadHostFile(const std::string& path);  // "<missing>" when it cannot be read
std::vector<std::string> HostNames(const std::string& directory);  // sorted, no dot entries

// A deterministic machine whose DOS works in `directory`.
MachineConfig ConfigFor(const std::string& directory);

DosResult Create(DosServices& dos, const char* name);
DosResult Open(DosServices& dos, const char* name, uint8_t mode = 0);
DosResult Write(DosServices& dos, uint16_t handle, const std::string& bytes);
DosResult Close(DosServices& dos, uint16_t handle);

// What a forked child came back with.
struct ChildRun {
  enum class Outcome {
    kFinished,    // `work` ran to its end; `results` are what it returned
    kUnprepared,  // `prepare` said the child cannot be set up here (no other user to become)
    kFailed,      // anything else: a crash, a signal, an exit of its own; `fault` says which
  };
  Outcome outcome = Outcome::kFailed;
  std::vector<DosResult> results;
  std::string fault;
};

// Runs `prepare` and then `work` in a forked child and hands back the results `work` produced
// there (limits and identities changed in the child stay there). Only a `prepare` that returns
// false gives kUnprepared; a crash of `work`, the code under test, is kFailed.
ChildRun InChild(const std::function<bool()>& prepare,
                 const std::function<std::vector<DosResult>()>& work);

}  // namespace pc::test
