#include "cli/sound_tools.h"

#include "cli/install_layout.h"
#include "cli/tools.h"
#include "pc/os/host_files.h"
#include "pc/os/processes.h"

namespace cli {

bool IsSoundToolName(const std::string& word) {
  return word == "play" || word == "render" || word == "ports" || word == "midi-test";
}

int RunSoundTool(const std::string& name, const std::vector<std::string>& arguments,
                 const char* argv0) {
  const std::string installed = LayoutOfThisProgram(argv0).SoundTools();
  const std::string self = pc::ThisExecutablePath(argv0);
  const std::string built = self.substr(0, self.rfind('/') + 1) + "notewright-sound";
  std::vector<std::string> words = {name};
  words.insert(words.end(), arguments.begin(), arguments.end());
  for (const std::string& path : {installed, built}) {
    // Only where the launcher itself is known to be: never a path relative to the current
    // directory, which may be anybody's.
    if (path.front() != '/') continue;
    if (pc::KindOf(path) == pc::OutputKind::Regular) {
      pc::ReplaceProcess(path, words);
      return Complain(name, "cannot start " + path, kExitRefused);
    }
  }
  return Complain(name, "the sound tools are not installed (" + installed + ")", kExitRefused);
}

}  // namespace cli
