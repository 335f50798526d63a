// Writes a few soundtrack files through the real save path, as seeds for the fuzzer: an empty
// song, one untouched pattern, and busy songs with marker runs, Go-to entries and full counts.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "pc/machine.h"
#include "song/soundtrack_file.h"

namespace {

// Seeding the generator with the variant alone makes a given variant draw the same notes and
// effects on each run. A failed pattern allocation ends the fill early.
void Fill(song::Soundtrack& track, pc::DosCaller& dos, pc::Memory& memory, int patterns,
          unsigned variant) {
  std::mt19937 random(variant);
  song::NewSong(track, dos, {});
  for (int p = 0; p < patterns; ++p) {
    if (song::AllocatePattern(track, dos, memory).failed) return;
    song::PatternView view = track.Pattern(memory, p);
    for (int t = 0; t < song::kTracks; ++t) {
      for (int r = 0; r < song::kRows; ++r) {
        // The second draw happens only when the first hits, about one cell in three; it gives
        // notes 1 to 97, never 0.
        if (random() % 3 == 0) view.SetNote(t, r, uint8_t(1 + random() % 97));
        if (random() % 5 == 0) view.SetEffect(t, r, uint8_t(random()));
        if (t == 7) view.SetParameter(t, r, 0xEA);
      }
    }
    track.header.orderEntry(p) = uint8_t(p);
  }
  // Odd counts (1, 3, 9) close the order with a Go-to, even ones (0, 64) with a stop; with 0
  // patterns the stop lands in entry 0.
  track.header.orderEntry(patterns) = patterns % 2 ? song::kOrderGoTo : song::kOrderStop;
  track.header.reverbType() = uint8_t(variant % 8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  pc::MachineConfig config;
  config.dos.directory = argv[1];
  config.dos.echoToStdout = false;
  pc::Machine machine(config);
  // DOS starts the program owning all the remaining arena, so its block must shrink before other
  // blocks can be allocated.
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), config.dos.imageParagraphs);

  const int counts[] = {0, 1, 3, 9, 64};
  for (int i = 0; i < int(std::size(counts)); ++i) {
    song::Soundtrack track;
    Fill(track, machine.dos, machine.memory, counts[i], unsigned(i + 1));
    // Clears the random cells but keeps the order list Fill wrote.
    if (counts[i] == 1) std::memset(track.Pattern(machine.memory, 0).Bytes().data(), 0, 6144);
    track.fileName.SetBase("CORPUS" + std::to_string(i));
    song::DosStatus saved = song::SaveSoundtrack(track, machine.memory, machine.dos, {}, {});
    song::NewSong(track, machine.dos, {});
    if (saved.failed) {
      std::fprintf(stderr, "variant %d not saved: DOS error %u\n", i, saved.code);
      return 1;
    }
  }
  return 0;
}
