// Shared pieces of the toolkit's tests: a DOS with scripted memory, a front-end that runs a
// step whenever the program waits for a key, and readers of the text page.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "ui/toolkit.h"

namespace ui::test {

// Thrown by the fake DOS on terminate (4Ch) and by the tests' shutdown hooks: both end the
// program, which a test observes by catching it.
struct Terminated {
  uint8_t code;
};
struct ShutdownCalled {};

// Memory blocks from a bump allocator, releases checked against what was handed out; any
// function can be told to fail with a code.
class FakeDos : public pc::DosCaller {
 public:
  pc::DosResult Call(const pc::DosRequest& request) override {
    calls.push_back(uint8_t(request.function));
    pc::DosResult result;
    if (request.function == pc::DosFunction::Terminate) throw Terminated{request.al};
    auto once = failOnce.find(uint8_t(request.function));
    if (once != failOnce.end()) {
      result.carry = true;
      result.ax = once->second;
      failOnce.erase(once);
      return result;
    }
    auto failing = failures.find(uint8_t(request.function));
    if (failing != failures.end()) {
      result.carry = true;
      result.ax = failing->second;
      return result;
    }
    if (request.function == pc::DosFunction::Allocate) {
      result.ax = next;
      blocks[next] = request.bx;
      next = pc::Segment(next + request.bx);
    } else if (request.function == pc::DosFunction::Release) {
      if (blocks.erase(request.es) == 0) {
        result.carry = true;
        result.ax = 9;
      }
    }
    return result;
  }
  int Count(uint8_t function) const {
    int n = 0;
    for (uint8_t f : calls) n += f == function;
    return n;
  }

  std::map<uint8_t, uint16_t> failures;    // function -> error code, every time
  std::map<uint8_t, uint16_t> failOnce;    // function -> error code, the next time only
  std::map<pc::Segment, uint16_t> blocks;  // live blocks: segment -> paragraphs
  std::vector<uint8_t> calls;
  pc::Segment next = 0x3000;
};

// Runs the next step each time the program waits for a key with an empty queue. A step looks
// at the screen and pushes the keys that follow.
class ScriptedFrontend : public pc::Frontend {
 public:
  void WaitForKey(pc::Machine& machine) override {
    if (steps.empty()) throw std::logic_error("the program waits for a key the script lacks");
    auto step = std::move(steps.front());
    steps.pop_front();
    step(machine);
  }
  void WaitFrame(pc::Machine&) override {}

  std::deque<std::function<void(pc::Machine&)>> steps;
};

inline pc::BiosKey Char(char c) {
  return {uint8_t(c), 0};
}
inline pc::BiosKey Extended(uint8_t scan) {
  return {0, scan};
}
inline const pc::BiosKey kEnter{0x0D, 0x1C};
inline const pc::BiosKey kEsc{0x1B, 0x01};
inline const pc::BiosKey kBackspace{0x08, 0x0E};
inline const pc::BiosKey kUp = Extended(kScanUp);
inline const pc::BiosKey kDown = Extended(kScanDown);
inline const pc::BiosKey kLeft = Extended(kScanLeft);
inline const pc::BiosKey kRight = Extended(kScanRight);
inline const pc::BiosKey kHome = Extended(kScanHome);
inline const pc::BiosKey kEnd = Extended(kScanEnd);
inline const pc::BiosKey kPgUp = Extended(kScanPgUp);
inline const pc::BiosKey kPgDn = Extended(kScanPgDn);
inline const pc::BiosKey kDel = Extended(kScanDel);

inline void Push(pc::Machine& machine, const std::vector<pc::BiosKey>& keys) {
  for (const auto& key : keys) machine.keyboard.Push(key);
}
inline void Type(pc::Machine& machine, const std::string& text) {
  for (char c : text) machine.keyboard.Push(Char(c));
}

inline constexpr int kPageBytes = 80 * 50 * 2;

inline std::vector<uint8_t> Snapshot(const pc::Machine& machine) {
  const uint8_t* page = machine.memory.At(pc::kTextSegment);
  return {page, page + kPageBytes};
}

// The characters of `length` cells from (x, y).
inline std::string TextAt(const pc::Machine& machine, int x, int y, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    text += char(machine.memory.Read8(pc::Linear(pc::kTextSegment, CellOffset(x + i, y))));
  }
  return text;
}
inline uint8_t AttrAt(const pc::Machine& machine, int x, int y) {
  return machine.memory.Read8(pc::Linear(pc::kTextSegment, CellOffset(x, y) + 1));
}
inline uint8_t CharAt(const pc::Machine& machine, int x, int y) {
  return machine.memory.Read8(pc::Linear(pc::kTextSegment, CellOffset(x, y)));
}

// A screen where every cell differs from its neighbours in character and attribute, so that
// a restore that is off by one cell or drops the attributes shows.
inline void FillBusyScreen(pc::Machine& machine) {
  uint8_t* page = machine.memory.At(pc::kTextSegment);
  for (int i = 0; i < kPageBytes / 2; ++i) {
    page[i * 2] = uint8_t('!' + i % 90);
    page[i * 2 + 1] = uint8_t(i * 7 % 251 + 1);
  }
}

// A machine, a DOS that hands out memory, and the toolkit of one variant over them.
class ToolkitTest : public ::testing::Test {
 protected:
  explicit ToolkitTest(ToolkitVariant variant = ToolkitVariant::Editor)
      : ui(machine, variant, &dos) {
    machine.SetFrontend(&frontend);
    ui.SetShutdown([] { throw ShutdownCalled{}; });
  }

  pc::Machine machine;
  FakeDos dos;
  ScriptedFrontend frontend;
  UiToolkit ui;
};

}  // namespace ui::test
