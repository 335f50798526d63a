#include "editor/session/startup_song.h"

#include <array>
#include <string>

#include "editor/editor.h"
#include "pc/dos_names.h"
#include "pc/dos_psp.h"

namespace editor {

bool IsStartupSongName(std::string_view base) {
  if (base.empty() || base.size() > size_t(song::FileName::kBaseSize)) return false;
  if (base.find('.') != std::string_view::npos) return false;
  std::string name = std::string(base) + ".TRK";
  std::array<char, 11> directoryName{};
  return pc::IsPlainFileName(name) && pc::ToDirectoryName(name, directoryName);
}

bool LoadStartupSong(Editor& editor, const LoadOutcomeDisplay& show) {
  pc::Machine& machine = editor.machine;
  std::optional<std::string> base =
      pc::EnvironmentValue(machine.memory, machine.dos.PspSegment(), kStartupSongVariable);
  if (!base || !IsStartupSongName(*base)) return false;
  // Start-up has just run NewSong: the player is stopped, the mutes are clear and the editors
  // stand at their start, so the loader's own NewSong has nothing more to reset.
  song::LoadResult result = song::LoadSoundtrack(
      editor.soundtrack, machine.memory, editor.toolkit.Guard(), editor.midiMode, *base, {});
  if (show) show(result);
  return !result.failed;
}

}  // namespace editor
