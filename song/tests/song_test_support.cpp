/*
 * Gives the song tests a throwaway host directory, an emulated PC whose DOS works in it, and
 * seeded random soundtracks to save and load. Requests pass through GuardStandIn, which records
 * each function and each error on its way to the machine's DOS. ReadHostFile and WriteHostFile go
 * round that DOS, so a test can check or damage a file independently of the code under test.
 */
#include "song_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace song::testing {

TempDir::TempDir() {
  // mkdtemp writes the final name over the six X's in the string's own buffer, so path_ is taken
  // only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "song-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights away from the directory, and its entries could not be deleted
  // without them. The error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

pc::DosResult GuardStandIn::Call(const pc::DosRequest& request) {
  functions.push_back(request.function);
  pc::DosResult result = dos_.Call(request);
  // Carry is how a DOS call reports failure. The code is recorded and the result goes back
  // unchanged, so the caller still takes its own error path.
  if (result.carry) shown.push_back(result.ErrorCode());
  return result;
}

int GuardStandIn::Count(pc::DosFunction function) const {
  return int(std::count(functions.begin(), functions.end(), function));
}

std::unique_ptr<pc::Machine> MakeMachine(const std::filesystem::path& directory) {
  pc::MachineConfig config;
  config.dos.directory = directory.string();
  config.dos.echoToStdout = false;
  config.dos.fixedYear = kTestYear;
  config.dos.fixedMonth = kTestMonth;
  config.dos.fixedDay = kTestDay;
  auto machine = std::make_unique<pc::Machine>(config);
  // As at start-up: the program gives back what its image does not need.
  if (pc::dos::Resize(machine->dos, machine->dos.PspSegment(), config.dos.imageParagraphs).carry)
    ADD_FAILURE() << "cannot shrink the program's block";
  return machine;
}

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void MakeRandomSoundtrack(Soundtrack& song, pc::DosCaller& dos, pc::Memory& memory, int patterns,
                          std::mt19937& random) {
  auto byte = [&] { return uint8_t(random()); };
  NewSong(song, dos, {});
  for (int p = 0; p < patterns; ++p) {
    PatternAllocation block = AllocatePattern(song, dos, memory);
    // A fatal assertion returns from this helper only; the calling test carries on.
    ASSERT_FALSE(block.failed);
    PatternView view = song.Pattern(memory, p);
    for (int t = 0; t < kTracks; ++t) {
      // Some tracks busy, some sparse, some runs of the marker byte.
      int style = int(random() % 3);
      for (int r = 0; r < kRows; ++r) {
        if (style == 0) view.SetCell(t, r, Cell{byte(), byte(), byte()});
        // The odds are drawn for this style alone, so about one row in eight gets a note from 1 to
        // 97, never 0.
        if (style == 1 && random() % 8 == 0) view.SetNote(t, r, uint8_t(1 + random() % 97));
        if (style == 2) view.SetParameter(t, r, 0xEA);
      }
    }
  }
  SongHeader& h = song.header;
  // Everything from the title to the end of the track settings, and the reserved bytes.
  for (int i = header::kTitle; i < header::kSavedGmMode; ++i) h.bytes[i] = byte();
  for (int i = 0; i < header::kReservedSize; ++i) h.reserved()[i] = byte();
  h.reverbType() = uint8_t(random() % 8);
  h.chorusType() = uint8_t(random() % 8);
  // A structure of pattern entries, then a Stop or a Go-to; anything behind it.
  int length = patterns > 0 ? int(random() % kOrderEntries) : 0;
  // The length is at most kOrderEntries - 1, so a terminator always fits. With 3 patterns and
  // length 2, entries 0 and 1 get values from 0 to 2 and entry 2 gets the Stop or Go-to. With no
  // patterns the length is 0, which also keeps the modulo from dividing by zero.
  for (int i = 0; i < kOrderEntries; ++i) {
    if (i < length) h.orderEntry(i) = uint8_t(random() % patterns);
    if (i == length) h.orderEntry(i) = random() % 2 ? kOrderStop : kOrderGoTo;
  }
}

}  // namespace song::testing
