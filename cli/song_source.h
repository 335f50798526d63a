// A soundtrack for the command-line tools: the file read from any host path, checked and taken
// over by the song layer's loader into a machine's memory, with the player pointed at it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "player/player.h"
#include "song/pattern_codec.h"
#include "song/soundtrack.h"

namespace cli {

// Exit statuses of the tools.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // file unreadable or refused, illegal jump, device failure
inline constexpr int kExitUsage = 2;

// The largest input read, as the editor's loader reads: the largest soundtrack the format allows
// (every pattern coded at its longest), and a little room for bytes after the last pattern.
inline constexpr size_t kMaxInputBytes = ::song::kMaxLoadedFileBytes;

// Reads the whole file when it is a regular file of at most kMaxInputBytes; false with a
// message naming the path otherwise (a directory, a FIFO or a device is refused at once).
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Which gmMode the player selects programs with: the file's own, or the one asked for.
enum class GmChoice { FromFile, Gm, Gs };
uint16_t GmModeFor(const ::song::SongHeader& header, GmChoice choice);
// The soundtrack was saved for the MT-32 and its instrument bytes go out as program numbers:
// they name MT-32 timbres, which the embedded synthesizer maps to General MIDI sounds.
bool NamesMt32Timbres(const ::song::SongHeader& header, GmChoice choice);

// Loads `bytes` into `song` through the machine's DOS (its memory holds the pattern blocks).
// False with the loader's message, trimmed, when the file is refused.
bool LoadSong(pc::Machine& machine, ::song::Soundtrack& song, const std::vector<uint8_t>& bytes,
              std::string& error);

// Hands the soundtrack to the player as the editor does before Player::Start.
void HandToPlayer(pc::Machine& machine, ::song::Soundtrack& song, player::Player& player);

// Leading and trailing blanks removed.
std::string Trimmed(std::string_view text);

}  // namespace cli
