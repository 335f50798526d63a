// Test support for the pattern editor: a deterministic machine with the editor's text screen,
// a soundtrack of a few patterns, an MPU-401 in UART mode whose bytes are recorded, and a
// script of keys, timer interrupts and checks that runs whenever the editor waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/pattern/pattern_editor.h"
#include "editor/session/startup.h"
#include "editor/tests/editor_rig.h"
#include "pc/drive/script.h"
#include "pc/mpu401.h"
#include "ui/tests/test_support.h"

namespace editor::testing {

inline constexpr uint16_t kPort = 0x330;

// The bytes the program wrote to the MPU-401, each marked with whether the timer interrupt
// wrote it.
class MidiRecorder : public pc::MidiByteSink {
 public:
  explicit MidiRecorder(const pc::Machine& machine) : machine_(machine) {}
  void Byte(uint8_t value) override {
    bytes.push_back(value);
    fromInterrupt.push_back(machine_.InInterrupt());
  }
  // "90 3C 68 80 3C 7F": the bytes since the last Take.
  std::string Take() {
    std::string text;
    for (size_t i = taken_; i < bytes.size(); ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", bytes[i]);
      text += hex;
    }
    taken_ = bytes.size();
    return text;
  }
  std::vector<uint8_t> bytes;
  std::vector<bool> fromInterrupt;

 private:
  const pc::Machine& machine_;
  size_t taken_ = 0;
};

// The script ran out while the editor waited for a key.
struct ScriptEnded {};

class Script : public pc::Frontend {
 public:
  void WaitForKey(pc::Machine& machine) override {
    // A MIDI message queued by a step is handed to the program by the wait, as a window does.
    while (!machine.keyboard.Available() && !machine.midiIn.Pending()) {
      if (steps.empty()) throw ScriptEnded{};
      auto step = std::move(steps.front());
      steps.pop_front();
      step(machine);
    }
  }
  void WaitFrame(pc::Machine&) override {}
  std::deque<std::function<void(pc::Machine&)>> steps;
};

class PatternRig : public ::testing::Test {
 protected:
  explicit PatternRig(int patterns = 3)
      : machine(QuietMachine()), editor(machine), recorder(machine), mpu(kPort, recorder, Uart()) {
    machine.ports.Map(kPort, 2, mpu);
    machine.SetFrontend(&script);
    // As start-up does, so that DOS has memory for patterns and boxes.
    pc::dos::Resize(machine.dos, machine.dos.PspSegment(), machine.dos.Config().imageParagraphs);
    SetupTextScreen(editor);
    editor.timer.TimerInstall();
    NewSong(editor);
    for (int p = 0; p < patterns; ++p) editor.edits.AllocatePattern(editor.toolkit.Guard());
    // The structure cursor on an entry of pattern 0, as Ctrl+Enter finds it.
    editor.soundtrack.header.orderEntry(0) = 0;
    editor.soundtrack.header.orderEntry(1) = song::kOrderStop;
    for (int p = 0; p < patterns; ++p)
      for (int t = 0; t < song::kTracks; ++t)
        editor.soundtrack.header.setting(song::TrackSetting::Instrument, p, t) = 0;
    recorder.Take();
  }

  static pc::Mpu401::Behaviour Uart() {
    pc::Mpu401::Behaviour behaviour;
    behaviour.startsInUart = true;
    return behaviour;
  }

  // Queues one keystroke by its script name ("a", "Shift+Down", "Ctrl+F1", "Space").
  void Key(const std::string& name) {
    script.steps.push_back([name](pc::Machine& m) {
      pc::BiosKey key;
      bool queued = false;
      if (!pc::ParseKeyName(name, key, queued)) throw std::logic_error("no key " + name);
      if (queued) m.keyboard.Push(key);
    });
  }
  void Keys(const std::vector<std::string>& names) {
    for (const std::string& name : names) Key(name);
  }
  void Ticks(int count) {
    script.steps.push_back([count](pc::Machine& m) {
      for (int i = 0; i < count; ++i) m.FireTimerInterrupt();
    });
  }
  // One message from a MIDI keyboard ("90 3C 64"), stamped with the machine's time.
  void MidiIn(const std::vector<uint8_t>& bytes) {
    script.steps.push_back([bytes](pc::Machine& m) {
      pc::MidiInEvent event;
      event.length = uint8_t(bytes.size());
      std::copy(bytes.begin(), bytes.end(), event.bytes.begin());
      event.timeNs = m.NowNs();
      m.midiIn.Push(event);
    });
  }
  // Runs `check` while the editor waits for the next key, after everything queued before it.
  void Then(std::function<void()> check) {
    script.steps.push_back([check = std::move(check)](pc::Machine&) { check(); });
  }

  // Runs the cell mode until the script ends (or the editor leaves on Esc).
  void Run() {
    try {
      PatternEditor(editor);
    } catch (const ScriptEnded&) {
    }
  }

  song::ConstPatternView Cells(int pattern) const {
    return editor.soundtrack.Pattern(static_cast<const pc::Memory&>(machine.memory), pattern);
  }
  song::PatternView WritableCells(int pattern) {
    return editor.soundtrack.Pattern(machine.memory, pattern);
  }
  uint8_t& Setting(song::TrackSetting kind, int pattern, int track) {
    return editor.soundtrack.header.setting(kind, pattern, track);
  }
  uint8_t Char(int x, int y) const { return ui::test::CharAt(machine, x, y); }
  uint8_t Attr(int x, int y) const { return ui::test::AttrAt(machine, x, y); }
  std::string Text(int y, int x = 0, int count = 80) const {
    return ui::test::TextAt(machine, x, y, count);
  }

  pc::Machine machine;
  Editor editor;
  MidiRecorder recorder;
  pc::Mpu401 mpu;
  Script script;
};

}  // namespace editor::testing
