// libFuzzer target: the whole load path and one played stretch of what it loads. Arbitrary
// bytes go through LoadSoundtrackBytes into a machine's DOS memory, as the tools and the load
// dialog do (the pattern blocks requested from DOS one by one), and a loaded song is played by
// the player for its first rows, its bytes going to an MPU-401 on the port bus. Nothing may
// crash, leak or read outside the file, the memory or a pattern.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "pc/machine.h"
#include "pc/midi_router.h"
#include "pc/mpu401.h"
#include "player/player.h"
#include "song/soundtrack_file.h"

namespace {

constexpr uint16_t kMpuBase = 0x330;
// Enough for the first rows at the slowest speed, and for Go-to chains to be followed.
constexpr int kTicksPlayed = 600;

class CountingSink : public pc::MidiSink {
 public:
  void Send(const pc::MidiMessage& message) override { bytes += message.length; }
  uint64_t bytes = 0;
};

}  // namespace

// One machine for the whole run, as a program has: each input's pattern blocks go back to DOS
// through NewSong, so every input meets the same free memory.
struct Rig {
  Rig() {
    config.dos.echoToStdout = false;
    config.dos.fixedYear = 1994;
    config.dos.fixedMonth = 3;
    config.dos.fixedDay = 7;
    machine = std::make_unique<pc::Machine>(config);
    router = std::make_unique<pc::MidiRouter>(*machine, machine->midiLog, &sink);
    mpu = std::make_unique<pc::Mpu401>(kMpuBase, *router);
    machine->ports.Map(kMpuBase, 2, *mpu);
    // As the programs start: only the program image is kept, so DOS has memory for the blocks.
    pc::dos::Resize(machine->dos, machine->dos.PspSegment(), machine->dos.Config().imageParagraphs);
    freeParagraphs = machine->dos.LargestFreeBlock();
  }
  pc::MachineConfig config;
  CountingSink sink;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<pc::MidiRouter> router;
  std::unique_ptr<pc::Mpu401> mpu;
  uint16_t freeParagraphs = 0;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  pc::Machine& machine = *rig.machine;
  song::Soundtrack track;
  song::MidiMode mode;
  song::LoadResult result = song::LoadSoundtrackBytes(track, machine.memory, machine.dos, mode,
                                                      std::span<const uint8_t>(data, size), {});
  if (!result.failed) {
    player::Player player(machine.ports);
    machine.EnterMainFlow();
    player.port.Init(kMpuBase);
    player.song = &track.header;
    player.patternBlocks.fill(nullptr);
    for (int p = 0; p < track.header.patternCount() && p < song::kPatterns; ++p) {
      player.patternBlocks[p] = machine.memory.At(track.patternTable[p]);
    }
    player::StartParams start;
    start.gmMode = track.header.savedGmMode() != 0 ? 1 : 0;
    player.Start(start);
    for (int tick = 0; tick < kTicksPlayed && player.Playing(); ++tick) {
      if (player.Tick() == player::TickResult::IllegalJump) player.Stop();
    }
    player.Stop();
    machine.LeaveMainFlow();
  }
  song::NewSong(track, machine.dos, {});
  // Every block the load took has gone back.
  if (machine.dos.LargestFreeBlock() != rig.freeParagraphs) __builtin_trap();
  return 0;
}
