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

// Runs `work` in a forked child and hands back the results it produced there (limits and
// identities changed in the child stay there). An empty vector means the child failed.
std::vector<DosResult> InChild(const std::function<std::vector<DosResult>()>& work);

}  // namespace pc::test
