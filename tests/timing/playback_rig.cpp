#include "playback_rig.h"

namespace timing {
namespace {

constexpr uint8_t kEndPattern = 0x0F;

}  // namespace

PlaybackRig::PlaybackRig(pc::Machine& machine, const RowSong& song)
    : machine(machine),
      player(machine.ports),
      timer(editor::TimerTickParts{machine.memory, machine.ports, machine.dos, player, structure,
                                   pattern}),
      song_(song) {
  // The program keeps only its image, as start-up does, so pattern blocks can be had.
  pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);

  song::NewSong(soundtrack, machine.dos, {});
  song::AllocatePattern(soundtrack, machine.dos, machine.memory);
  song::SongHeader& header = soundtrack.header;
  header.orderEntry(0) = 0;
  header.orderEntry(1) = song::kOrderStop;
  header.setting(song::TrackSetting::Instrument, 0, 0) = song.instrument;
  song::PatternView view = soundtrack.Pattern(machine.memory, 0);
  for (int row = 0; row < song.rows; ++row)
    view.SetNote(0, row, uint8_t(song.key + row * song.keyStep + 1));
  view.SetSpeed(0, 0, song.speed);
  // End Pattern after the last note: the next entry, Stop, ends the song on that row's tick.
  if (song.rows < song::kRows) view.SetCommand(1, song.rows, kEndPattern);
}

bool PlaybackRig::Install() {
  if (player.port.Init(kMpuBase) == player::MpuPort::kInitFailed) return false;
  return timer.TimerInstall();
}

void PlaybackRig::Start() {
  player.song = &soundtrack.header;
  player.patternBlocks.fill(nullptr);
  for (int p = 0; p < soundtrack.header.patternCount(); ++p)
    player.patternBlocks[p] = machine.memory.At(soundtrack.patternTable[p]);
  player.Start({.startPosition = 0, .follow = 1, .portAddress = kMpuBase, .gmMode = 0});
}

}  // namespace timing
