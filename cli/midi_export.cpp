#include "cli/midi_export.h"

#include <algorithm>
#include <cstdlib>

#include "pc/timer.h"
#include "player/timer_program.h"

namespace cli {
namespace {

constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kEndOfSysEx = 0xF7;

template <typename Bytes>
void Append32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// Writes the value in groups of seven bits, highest first, with the top bit set on every byte but
// the last: 480 is 3 x 128 + 96, so it becomes 83 60.
template <typename Bytes>
void AppendVarLength(Bytes& out, uint64_t value) {
  if (value < 0x80) {
    out.push_back(uint8_t(value));
    return;
  }
  uint8_t groups[10];
  int count = 0;
  groups[count++] = uint8_t(value & 0x7F);
  while (value >>= 7) groups[count++] = uint8_t(0x80 | (value & 0x7F));
  while (count) out.push_back(groups[--count]);
}

// The caller writes the delta time first. The tempo has three bytes, so it must stay below
// 16777216: the exact timing's 14308067 fits, as does the longest musical beat, about 1647762 at
// speed 15.
void AppendTempo(ByteBuffer& track, uint32_t microseconds) {
  track.Append({0xFF, 0x51, 0x03});
  track.push_back(uint8_t(microseconds >> 16));
  track.push_back(uint8_t(microseconds >> 8));
  track.push_back(uint8_t(microseconds));
}

// Interrupt n is due n x 32768 / 1193182 s after the start: in microseconds, exactly as a
// fraction.
constexpr int64_t kInterruptUsNumerator = int64_t(player::kFastDivisor) * 1'000'000;
constexpr int64_t kTimerHz = pc::kTimerClockHz;

}  // namespace

void ByteBuffer::Append(const uint8_t* data, size_t count) {
  if (size_ + count > capacity_) Grow(count);
  std::copy(data, data + count, data_.get() + size_);
  size_ += count;
}

void ByteBuffer::Grow(size_t more) {
  const size_t capacity = std::max({size_t(4096), 2 * capacity_, size_ + more});
  std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
  std::copy(data_.get(), data_.get() + size_, grown.get());
  data_ = std::move(grown);
  capacity_ = capacity;
}

// nominal_ is declared after interruptsPerBeat_ and so is set second, which ExactUs(1) depends on.
// Speed 6 gives 24 interrupts a beat.
MusicalTempo::MusicalTempo(int startSpeed)
    : interruptsPerBeat_(4 * uint64_t(std::clamp(startSpeed, 1, 15))),
      nominal_(uint32_t(ExactUs(1))) {}

// Adding half the divisor rounds to the nearest microsecond. Counting from beat 0 each time keeps
// roundings from adding up. At speed 15 the product would outgrow 64 bits after some 4.7 million
// beats.
int64_t MusicalTempo::ExactUs(uint64_t beat) const {
  __int128 numerator = (__int128)beat * interruptsPerBeat_ * kInterruptUsNumerator;
  return int64_t((numerator + kTimerHz / 2) / kTimerHz);
}

uint32_t MusicalTempo::Next() {
  const int64_t exact = ExactUs(beat_ + 1);
  const int64_t drift = exact - (fileUs_ + nominal_);
  // The music's time is rounded to the microsecond: a drift of a whole kMaxDriftUs may be half
  // a microsecond more, so it is corrected too.
  const uint32_t tempo = std::llabs(drift) >= kMaxDriftUs ? uint32_t(exact - fileUs_) : nominal_;
  fileUs_ += tempo;
  ++beat_;
  return tempo;
}

MidiTiming ExactTiming() {
  MidiTiming timing;
  timing.tempo = {TempoChange{0, kMicrosecondsPerQuarter}};
  return timing;
}

MidiTiming MusicalTiming(int startSpeed, uint64_t firstInterrupt) {
  MidiTiming timing;
  timing.firstInterrupt = firstInterrupt;
  const uint64_t interruptsPerBeat = MusicalTempo(startSpeed).InterruptsPerBeat();
  timing.division = uint16_t(interruptsPerBeat * kTicksPerInterrupt);
  timing.ticksPerInterrupt = kTicksPerInterrupt;
  timing.timeSignature = true;
  timing.beatSpeed = std::clamp(startSpeed, 1, 15);
  return timing;
}

MidiTiming MusicalTiming(int startSpeed, uint64_t firstInterrupt, uint64_t endInterrupt) {
  MidiTiming timing = MusicalTiming(startSpeed, firstInterrupt);
  timing.beatSpeed = 0;
  MusicalTempo beats(startSpeed);
  uint32_t current = 0;
  while (beats.Beat() * beats.InterruptsPerBeat() <= timing.Since(endInterrupt)) {
    const uint64_t beat = beats.Beat();
    const uint32_t tempo = beats.Next();
    if (tempo != current) {
      timing.tempo.push_back(TempoChange{beat * timing.division, tempo});
      current = tempo;
    }
  }
  return timing;
}

std::vector<LoggedMessage> SplitMessages(const std::vector<pc::MidiLogEntry>& log) {
  std::vector<LoggedMessage> messages;
  MessageSplitter splitter;
  auto keep = [&](const LoggedMessage& message) { messages.push_back(message); };
  splitter.Feed(log, keep);
  splitter.Finish(keep);
  return messages;
}

// No tempo is written here: nextTempoTick_ starts at 0, so the first event, or Finish, brings it
// in through TempoUpTo. With beatSpeed 0, beats_ is built for speed 1 but not used.
MidiFileWriter::MidiFileWriter(std::string_view title, const MidiTiming& timing)
    : timing_(timing), beats_(timing.beatSpeed) {
  if (!title.empty()) {
    pending_.Append({0x00, 0xFF, 0x03});
    AppendVarLength(pending_, title.size());
    pending_.Append(reinterpret_cast<const uint8_t*>(title.data()), title.size());
  }
  if (timing_.timeSignature) {
    // 4/4, a click every quarter, eight 32nds a quarter.
    pending_.Append({0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
  }
}

// The tick must not be below tick_, or the unsigned difference wraps to a huge delta.
void MidiFileWriter::Delta(uint64_t tick) {
  const uint64_t delta = tick - tick_;
  // Most messages are at the tick of the one before.
  if (delta < 0x80) {
    pending_.push_back(uint8_t(delta));
  } else {
    AppendVarLength(pending_, delta);
  }
  tick_ = tick;
}

// The tempo changes up to `tick`, each before the messages of its tick; a map made beat by beat
// goes no further than the beat of `lastInterrupt`.
void MidiFileWriter::TempoUpTo(uint64_t tick, uint64_t lastInterrupt) {
  if (timing_.beatSpeed <= 0) {
    for (; nextTempo_ < timing_.tempo.size() && timing_.tempo[nextTempo_].tick <= tick;
         ++nextTempo_) {
      Delta(timing_.tempo[nextTempo_].tick);
      AppendTempo(pending_, timing_.tempo[nextTempo_].microsecondsPerQuarter);
    }
    nextTempoTick_ =
        nextTempo_ < timing_.tempo.size() ? timing_.tempo[nextTempo_].tick : UINT64_MAX;
    return;
  }
  while (beats_.Beat() * timing_.division <= tick &&
         beats_.Beat() * beats_.InterruptsPerBeat() <= timing_.Since(lastInterrupt)) {
    const uint64_t at = beats_.Beat() * timing_.division;
    const uint32_t tempo = beats_.Next();
    if (tempo != beatTempo_) {
      Delta(at);
      AppendTempo(pending_, tempo);
      beatTempo_ = tempo;
    }
  }
  nextTempoTick_ = beats_.Beat() * timing_.division;
}

inline void MidiFileWriter::EventAt(uint64_t interrupt) {
  const uint64_t at = timing_.TickOf(interrupt);
  // No message comes after the end, so the beats up to this one are all in the map.
  if (at >= nextTempoTick_) TempoUpTo(at, interrupt);
  Delta(at);
}

void MidiFileWriter::AppendSysEx(const std::vector<uint8_t>& bytes) {
  // F0, the length, then everything after the F0 up to and including the F7.
  pending_.push_back(kSysEx);
  AppendVarLength(pending_, bytes.size() - 1);
  pending_.Append(bytes.data() + 1, bytes.size() - 1);
}

void MidiFileWriter::Message(const LoggedMessage& message) {
  EndMessage();
  if (message.bytes.empty() || message.bytes[0] < 0x80) return;
  EventAt(message.interrupt);
  if (message.bytes[0] == kSysEx) {
    AppendSysEx(message.bytes);
  } else {
    // Each message keeps its status byte: no running status in the file either.
    pending_.Append(message.bytes.data(), message.bytes.size());
  }
}

void MidiFileWriter::AnyOtherByte(uint64_t interrupt, uint8_t value) {
  // Inside a system exclusive only another F0 starts a message. Data bytes with no status before
  // them match no branch and are dropped.
  if (cuts_.Starts(value)) {
    StartMessage(interrupt, value);
  } else if (open_ == Open::Channel) {
    pending_.push_back(value);
  } else if (open_ == Open::SysEx) {
    sysEx_.bytes.push_back(value);
  }
}

void MidiFileWriter::StartMessage(uint64_t interrupt, uint8_t status) {
  // EventAt gets the interrupt of the F0, not of the byte that ends the wait; the new message's
  // delta then counts from there.
  if (open_ == Open::SysEx) {
    EventAt(sysEx_.interrupt);
    AppendSysEx(sysEx_.bytes);
  }
  if (status < 0x80) {
    open_ = Open::Nothing;  // bytes without a status: left out
  } else if (status == kSysEx) {
    // Written once its length is known, at the next message or the end; nothing else is written
    // before then, so its tempo changes and delta are still the ones of its own interrupt.
    open_ = Open::SysEx;
    sysEx_.interrupt = interrupt;
    sysEx_.bytes.assign(1, status);
  } else {
    open_ = Open::Channel;
    EventAt(interrupt);
    pending_.push_back(status);
  }
}

void MidiFileWriter::EndMessage() {
  if (open_ == Open::SysEx) {
    EventAt(sysEx_.interrupt);
    AppendSysEx(sysEx_.bytes);
  }
  open_ = Open::Nothing;
  cuts_ = {};
}

void MidiFileWriter::Finish(uint64_t endInterrupt) {
  EndMessage();
  const uint64_t end = std::max(timing_.TickOf(endInterrupt), tick_);
  TempoUpTo(end, endInterrupt);
  Delta(end);
  pending_.Append({0xFF, 0x2F, 0x00});
}

// The result is 22 bytes whatever the track's length, so it can be filled in at the front of a
// file once that length is known.
std::vector<uint8_t> MidiFileWriter::Header(uint64_t trackBytes) const {
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
  Append32(file, 6);
  file.insert(file.end(), {0x00, 0x00, 0x00, 0x01});  // format 0, one track
  file.push_back(uint8_t(timing_.division >> 8));
  file.push_back(uint8_t(timing_.division));
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  Append32(file, uint32_t(trackBytes));
  return file;
}

std::vector<uint8_t> StandardMidiFile(const std::vector<LoggedMessage>& messages,
                                      uint64_t endInterrupt, std::string_view title,
                                      const MidiTiming& timing) {
  MidiFileWriter writer(title, timing);
  for (const LoggedMessage& message : messages) writer.Message(message);
  writer.Finish(endInterrupt);
  std::vector<uint8_t> file = writer.Header(writer.TrackBytes());
  file.insert(file.end(), writer.Pending().begin(), writer.Pending().end());
  return file;
}

void RawLogWriter::Take(const pc::MidiLogEntry& entry) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // any_ marks an open line; without it a first byte at interrupt 0 would match the initial
  // interrupt_ and get no number. Bytes 90 and 3C at 12, then 40 at 13, give "12: 90 3C" and, on
  // the next line, "13: 40".
  if (!any_ || entry.interrupt != interrupt_) {
    if (any_) pending_ += '\n';
    pending_ += std::to_string(entry.interrupt);
    pending_ += ':';
    any_ = true;
    interrupt_ = entry.interrupt;
  }
  const char hex[3] = {' ', kHex[entry.value >> 4], kHex[entry.value & 15]};
  pending_.append(hex, 3);
}

void RawLogWriter::Finish() {
  if (any_) pending_ += '\n';
  any_ = false;
}

std::string RawLog(const std::vector<pc::MidiLogEntry>& log) {
  RawLogWriter writer;
  writer.Feed(log);
  writer.Finish();
  return writer.Pending();
}

}  // namespace cli
