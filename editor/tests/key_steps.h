// In-process runs of the editor's modal screens: a front-end that, each time the program waits
// for a key, runs the test's next step (look at the screen, change a device, queue a key), and
// readers of the text page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "editor_rig.h"
#include "pc/frontend.h"
#include "pc/machine.h"

namespace editor::testing {

class KeySteps : public pc::Frontend {
 public:
  using Step = std::function<void(pc::Machine&)>;

  void WaitForKey(pc::Machine& machine) override {
    if (steps_.empty()) throw std::logic_error("the program waits for a key the test lacks");
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(machine);
  }
  void WaitFrame(pc::Machine&) override {}

  // A step of its own: it looks, changes a device, or queues keys itself.
  void Then(Step step) { steps_.push_back(std::move(step)); }
  // A step that looks first and then queues `key`.
  void Then(Step look, pc::BiosKey key) {
    steps_.push_back([look = std::move(look), key](pc::Machine& machine) {
      look(machine);
      machine.keyboard.Push(key);
    });
  }
  void Key(pc::BiosKey key) {
    Then([](pc::Machine&) {}, key);
  }
  bool Done() const { return steps_.empty(); }

 private:
  std::deque<Step> steps_;
};

inline constexpr pc::BiosKey kEsc{0x1B, 0x01};
inline constexpr pc::BiosKey kEnter{0x0D, 0x1C};
inline constexpr pc::BiosKey kUp{0, 0x48};
inline constexpr pc::BiosKey kDown{0, 0x50};
inline constexpr pc::BiosKey kLeft{0, 0x4B};
inline constexpr pc::BiosKey kRight{0, 0x4D};
inline constexpr pc::BiosKey kPgUp{0, 0x49};
inline constexpr pc::BiosKey kPgDn{0, 0x51};

inline uint8_t CharacterAt(const pc::Machine& machine, int x, int y) {
  return machine.memory.At(pc::kTextSegment)[(y * 80 + x) * 2];
}
inline uint8_t AttributeAt(const pc::Machine& machine, int x, int y) {
  return machine.memory.At(pc::kTextSegment)[(y * 80 + x) * 2 + 1];
}
inline std::string Row(const pc::Machine& machine, int y, int from = 0, int count = 80) {
  std::string text;
  for (int x = from; x < from + count; ++x) text += char(CharacterAt(machine, x, y));
  return text;
}
// The whole text page of 50 rows, characters and attributes.
inline std::string Page(const pc::Machine& machine) {
  const uint8_t* page = machine.memory.At(pc::kTextSegment);
  return std::string(reinterpret_cast<const char*>(page), 80 * 50 * 2);
}
// Fills the 50-row page with a pattern of characters and attributes that no box uses, so that
// a test sees every cell a box leaves behind or fails to restore.
inline void FillBackground(pc::Machine& machine) {
  uint8_t* page = machine.memory.At(pc::kTextSegment);
  for (int cell = 0; cell < 80 * 50; ++cell) {
    page[cell * 2] = uint8_t('a' + cell % 26);
    page[cell * 2 + 1] = uint8_t(0x10 + cell % 7);
  }
}

// The editor started as far as its main loop, with the key steps as its front-end.
struct PanelRig : EditorRig {
  PanelRig() {
    machine.SetFrontend(&steps);
    StartUp();
  }
  KeySteps steps;
};

}  // namespace editor::testing
