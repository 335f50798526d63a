// The soundtrack named on the launcher's command line, loaded at start-up through the same
// loader and checks as the load dialog's.
#pragma once

#include <functional>
#include <string_view>

#include "song/soundtrack_file.h"

namespace editor {

struct Editor;

// The launcher puts the DOS base name ("SONG" for SONG.TRK in the current directory) here.
inline constexpr const char* kStartupSongVariable = "NOTEWRIGHT_SONG";

// What the load dialog shows after a load: the refused file's message, the mismatch warning.
// A load the DOS guard failed has shown the guard's box already.
using LoadOutcomeDisplay = std::function<void(const song::LoadResult& result)>;

// Whether `base` can name a soundtrack in the current directory: one to eight characters that
// the DOS layer accepts, no path separator, no drive, no extension.
bool IsStartupSongName(std::string_view base);

// Called right after start-up's NewSong: when the environment names a soundtrack, loads it with
// LoadSoundtrack and hands the result to `show` (which may be empty). A name that is not a plain
// base name is ignored. Returns whether a soundtrack was loaded.
bool LoadStartupSong(Editor& editor, const LoadOutcomeDisplay& show);

}  // namespace editor
