/*
 * Brings a soundtrack from a host file to a player that can be started. ReadHostFile fetches the
 * bytes, LoadSong has them checked and unpacked into the song and the machine's memory, and
 * HandToPlayer points the player at the result, so it must come after a successful LoadSong.
 */
#include "cli/song_source.h"

#include "pc/dos_api/dos_calls.h"
#include "pc/os/host_files.h"
#include "song/midi_mode.h"
#include "song/soundtrack_file.h"

namespace cli {

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  return pc::ReadRegularFile(path, kMaxInputBytes, bytes, error);
}

uint16_t GmModeFor(const ::song::SongHeader& header, GmChoice choice) {
  switch (choice) {
    case GmChoice::Gm:
      return 1;
    case GmChoice::Gs:
      return 0;
    case GmChoice::FromFile:
      break;
  }
  // Any nonzero saved mode becomes 1.
  return header.savedGmMode() != 0 ? 1 : 0;
}

bool NamesMt32Timbres(const ::song::SongHeader& header, GmChoice choice) {
  return header.savedInstrumentSet() == uint16_t(::song::InstrumentSet::MT32) &&
         GmModeFor(header, choice) != 0;
}

std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  // Without this return, substr would throw on a text that is empty or all blanks.
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool LoadSong(pc::Machine& machine, ::song::Soundtrack& song, const std::vector<uint8_t>& bytes,
              std::string& error) {
  // Like the editor at its start, keep only the program image, so that DOS has memory for the
  // pattern blocks.
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
  // The running mode only decides the loader's match report, which the tools do not show.
  ::song::MidiMode mode;
  ::song::LoadResult result =
      ::song::LoadSoundtrackBytes(song, machine.memory, machine.dos, mode, bytes, {});
  if (!result.failed) return true;
  // Only a refusal carries a message to pass on; other failures are reported by their DOS error
  // code.
  if (result.status == ::song::LoadStatus::Refused) {
    error = Trimmed(result.message);
  } else {
    error = "DOS error " + std::to_string(result.code) + " while loading the patterns";
  }
  return false;
}

void HandToPlayer(pc::Machine& machine, ::song::Soundtrack& song, player::Player& player) {
  player.song = &song.header;
  // Clearing first leaves no block of an earlier song behind the patterns this one has.
  player.patternBlocks.fill(nullptr);
  for (int p = 0; p < song.header.patternCount() && p < ::song::kPatterns; ++p) {
    player.patternBlocks[p] = machine.memory.At(song.patternTable[p]);
  }
}

}  // namespace cli
