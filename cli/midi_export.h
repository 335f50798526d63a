// The player's byte stream as a file: a Standard MIDI File (format 0, one track), or the raw log
// of bytes per interrupt.
//
// Two timings. The musical one (the default) makes a beat of four rows at the song's starting
// speed, so that a sequencer's bars and beats fall on the pattern's rows (the first row, which
// the player plays at its first interrupt, at tick 0): at speed s a quarter
// note is 4 s timer interrupts of 32768 / 1193182 s, each interrupt kTicksPerInterrupt ticks.
// A tempo in whole microseconds cannot say that length exactly, so the tempo map corrects the
// drift for one beat whenever it has grown past kMaxDriftUs: every event stays within that of
// its real time, however long the song.
//
// The exact one has one MIDI tick per timer interrupt: with 521 ticks per quarter note and a
// tempo of 14308067 microseconds per quarter note a tick lasts 14308067 / 521 us, which is
// 4.7e-11 shorter in relative terms: under 0.003 us in a minute of music; but its 4.19 beats a
// minute mean nothing musically.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/midi_router.h"

namespace cli {

inline constexpr uint16_t kTicksPerQuarter = 521;
inline constexpr uint32_t kMicrosecondsPerQuarter = 14308067;
inline constexpr uint32_t kTicksPerInterrupt = 20;  // 480 ticks a quarter at speed 6
inline constexpr int64_t kMaxDriftUs = 250;

struct TempoChange {
  uint64_t tick = 0;
  uint32_t microsecondsPerQuarter = 0;
};

// How interrupts become ticks, and the tempo map that gives ticks their time.
struct MidiTiming {
  uint16_t division = kTicksPerQuarter;  // ticks per quarter note
  uint32_t ticksPerInterrupt = 1;
  bool timeSignature = false;  // 4/4, for the musical form
  std::vector<TempoChange> tempo;
  // Above 0: the tempo map is MusicalTempo's for this starting speed, made beat by beat as far
  // as the track goes, and `tempo` is not used.
  int beatSpeed = 0;
  // The interrupt at tick 0: in the musical form the first row's, so that the rows fall on the
  // grid of beats; what comes before it (the start's own messages) is at tick 0 too.
  uint64_t firstInterrupt = 0;

  // Interrupts from the first on; 0 for those before it.
  uint64_t Since(uint64_t interrupt) const {
    return interrupt > firstInterrupt ? interrupt - firstInterrupt : 0;
  }
  uint64_t TickOf(uint64_t interrupt) const { return Since(interrupt) * ticksPerInterrupt; }
};

// The musical timing's tempo rule, one beat at a time. The beat's real length, rounded to the
// microsecond, is the tempo; beat by beat the rule compares where the file has got to with
// where the music is, and spends one beat at the tempo that catches up when the two would
// come kMaxDriftUs apart by the beat's end. Each beat depends only on the beats before it, so a map
// made as far as a track needs is the same, change for change, as one made for the whole song at
// once.
class MusicalTempo {
 public:
  explicit MusicalTempo(int startSpeed);
  uint64_t InterruptsPerBeat() const { return interruptsPerBeat_; }
  // The beat Next() gives the tempo of.
  uint64_t Beat() const { return beat_; }
  // The tempo of beat Beat(); moves on to the next beat.
  uint32_t Next();

 private:
  int64_t ExactUs(uint64_t beat) const;

  uint64_t interruptsPerBeat_;
  uint32_t nominal_;
  uint64_t beat_ = 0;
  int64_t fileUs_ = 0;
};

// One tick per interrupt, one tempo.
MidiTiming ExactTiming();
// A beat of four rows at `startSpeed` (1 to 15) from `firstInterrupt` on, with the tempo map
// that keeps every interrupt up to `endInterrupt` within kMaxDriftUs of its time.
MidiTiming MusicalTiming(int startSpeed, uint64_t firstInterrupt, uint64_t endInterrupt);
// The same with the map made as the track goes (beatSpeed), for a file written while the song
// plays.
MidiTiming MusicalTiming(int startSpeed, uint64_t firstInterrupt);

struct LoggedMessage {
  uint64_t interrupt = 0;
  std::vector<uint8_t> bytes;  // with its status byte; a system exclusive from F0 to F7
};

// Where the log is cut into messages, by the MIDI stream's own rule (pc::StartsMidiMessage): a
// system exclusive runs to its F7, or to the next status byte when it has none. Data bytes
// before any status form a message of their own.
struct MessageCuts {
  bool open = false;
  bool inSysEx = false;
  // Whether `value` starts a message.
  bool Starts(uint8_t value) {
    const bool starts = !open || pc::StartsMidiMessage(value, inSysEx);
    open = true;
    // Every byte is in one message, so a real-time byte inside a system exclusive ends it
    // here, where the router would let the exclusive go on around it.
    if (value == 0xF7) {
      inSysEx = false;
    } else if (starts && value >= 0x80) {
      inSysEx = value == 0xF0;
    }
    return starts;
  }
};

// Cuts the log into messages. Every byte of the log is in exactly one message. A message is
// whole only when the next one starts, so the one still open is carried from one part of the
// log to the next.
class MessageSplitter {
 public:
  // The next byte of the log; `whole(const LoggedMessage&)` gets the message it completes.
  template <typename Whole>
  void Take(const pc::MidiLogEntry& entry, Whole&& whole) {
    const bool open = cuts_.open;
    if (cuts_.Starts(entry.value)) {
      if (open) whole(std::as_const(message_));
      message_.interrupt = entry.interrupt;
      message_.bytes.clear();
    }
    message_.bytes.push_back(entry.value);
  }
  // The next bytes of the log.
  template <typename Whole>
  void Feed(const std::vector<pc::MidiLogEntry>& log, Whole&& whole) {
    for (const pc::MidiLogEntry& entry : log) Take(entry, whole);
  }
  // The end of the log: the message still open, if any, is whole.
  template <typename Whole>
  void Finish(Whole&& whole) {
    if (cuts_.open) whole(std::as_const(message_));
    cuts_ = {};
  }

 private:
  LoggedMessage message_;
  MessageCuts cuts_;
};

// The whole log at once.
std::vector<LoggedMessage> SplitMessages(const std::vector<pc::MidiLogEntry>& log);

// Bytes appended by the million, most one at a time: the way in is a store and an increment, and
// growing is out of line, so that the code around it needs no registers saved.
class ByteBuffer {
 public:
  void push_back(uint8_t value) {
    if (size_ == capacity_) Grow(1);
    data_[size_++] = value;
  }
  // Two bytes when there is room for them without growing.
  bool PushTwoInRoom(uint8_t first, uint8_t second) {
    if (capacity_ - size_ < 2) return false;
    data_[size_] = first;
    data_[size_ + 1] = second;
    size_ += 2;
    return true;
  }
  void Append(const uint8_t* data, size_t count);
  void Append(std::initializer_list<uint8_t> values) { Append(values.begin(), values.size()); }
  const uint8_t* begin() const { return data_.get(); }
  const uint8_t* end() const { return data_.get() + size_; }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  void Grow(size_t more);

  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A Standard MIDI File made message by message: the track's events come out as they are made
// (Take them as often as wanted), and the header, which holds the track's length, is asked for
// separately, so that a file can be written as the song plays.
class MidiFileWriter {
 public:
  // The track name (when `title` is not empty), the time signature and the first tempo.
  MidiFileWriter(std::string_view title, const MidiTiming& timing);
  // The next message, at the tick of its interrupt, after the tempo changes up to that tick.
  // Interrupts never go down, and none is past the end interrupt Finish is given. A message
  // without a status cannot be written in a MIDI file and is left out.
  void Message(const LoggedMessage& message);
  // The same made from the log byte by byte, cut into messages as MessageSplitter cuts it: a
  // message's bytes go into the track as they come, without being gathered first (only a
  // system exclusive, whose length comes before it, waits for its end). The export's way: the
  // bytes of a long song are many millions.
  void Byte(uint64_t interrupt, uint8_t value) {
    if (!TakesData(value)) OtherByte(interrupt, value);
  }
  // Takes `value` and answers true when it is a data byte of the channel message open, as most
  // bytes are: those start no message and need no interrupt.
  bool TakesData(uint8_t value) {
    if (value >= 0x80 || open_ != Open::Channel) return false;
    pending_.push_back(value);
    return true;
  }
  // A byte TakesData did not take. Nearly always the status of the next channel message, at or
  // soon after the tick of the one before and with no tempo change due: that one is written here,
  // the rest is AnyOtherByte's (a system exclusive, open or starting, among it: only inside one
  // does a status byte, its F7, not start a message).
  void OtherByte(uint64_t interrupt, uint8_t value) {
    if (value >= 0x80 && value != 0xF0 && open_ != Open::SysEx) {
      const uint64_t at = timing_.TickOf(interrupt);
      const uint64_t delta = at - tick_;
      if (at < nextTempoTick_ && delta < 0x80 && pending_.PushTwoInRoom(uint8_t(delta), value)) {
        cuts_.open = true;
        open_ = Open::Channel;
        tick_ = at;
        return;
      }
    }
    AnyOtherByte(interrupt, value);
  }
  // The end of the track at `endInterrupt` or after the last message.
  void Finish(uint64_t endInterrupt);
  // The events made since the last Clear.
  const ByteBuffer& Pending() const { return pending_; }
  void Clear() {
    cleared_ += pending_.size();
    pending_.clear();
  }
  // Every byte of the track made so far.
  uint64_t TrackBytes() const { return cleared_ + pending_.size(); }
  // What precedes the track's events: the file header and the track's, for a track of
  // `trackBytes` bytes.
  std::vector<uint8_t> Header(uint64_t trackBytes) const;

 private:
  enum class Open { Nothing, Channel, SysEx };  // Nothing: no message, or one without a status
  void AnyOtherByte(uint64_t interrupt, uint8_t value);
  void StartMessage(uint64_t interrupt, uint8_t status);
  // Writes the system exclusive still open, and ends what Byte left open.
  void EndMessage();
  // The tempo changes up to the message's tick, and its delta time.
  void EventAt(uint64_t interrupt);
  void AppendSysEx(const std::vector<uint8_t>& bytes);
  void TempoUpTo(uint64_t tick, uint64_t lastInterrupt);
  void Delta(uint64_t tick);

  MidiTiming timing_;
  ByteBuffer pending_;
  uint64_t cleared_ = 0;
  uint64_t tick_ = 0;
  size_t nextTempo_ = 0;  // in timing_.tempo
  MusicalTempo beats_;    // when timing_.beatSpeed > 0
  uint32_t beatTempo_ = 0;
  uint64_t nextTempoTick_ = 0;  // TempoUpTo has nothing to do before this tick
  MessageCuts cuts_;
  Open open_ = Open::Nothing;
  LoggedMessage sysEx_;
};

// The file's bytes: the title as the track name (when there is one), the time signature and the
// tempo map, every message at the tick of its interrupt, and the end of the track at
// `endInterrupt` or after the last message. Bytes without a status cannot be written in a MIDI
// file and are left out.
std::vector<uint8_t> StandardMidiFile(const std::vector<LoggedMessage>& messages,
                                      uint64_t endInterrupt, std::string_view title,
                                      const MidiTiming& timing = ExactTiming());

// "N: 90 3C 68 ..." for every interrupt that sent bytes, in upper-case hex, one line each.
std::string RawLog(const std::vector<pc::MidiLogEntry>& log);

// The same made part by part: the lines come out as the log grows, the last one at Finish.
class RawLogWriter {
 public:
  void Take(const pc::MidiLogEntry& entry);
  void Feed(const std::vector<pc::MidiLogEntry>& log) {
    for (const pc::MidiLogEntry& entry : log) Take(entry);
  }
  void Finish();
  // The text made since the last Clear.
  const std::string& Pending() const { return pending_; }
  void Clear() { pending_.clear(); }

 private:
  std::string pending_;
  bool any_ = false;
  uint64_t interrupt_ = 0;
};

}  // namespace cli
