// In-process runs of the editor's modal screens: a front-end that, each time the program waits
// for a key, runs the test's next step (look at the screen, change a device, queue a key), and
// readers of the text page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "editor_rig.h"
#include "pc/machine.h"
#include "ui/tests/test_support.h"

namespace editor::testing {

// The toolkit tests' front-end, with steps that look first and then queue a key.
class KeySteps : public ui::test::ScriptedFrontend {
 public:
  using Step = std::function<void(pc::Machine&)>;

  // A step of its own: it looks, changes a device, or queues keys itself.
  void Then(Step step) { steps.push_back(std::move(step)); }
  // A step that looks first and then queues `key`.
  void Then(Step look, pc::BiosKey key) {
    steps.push_back([look = std::move(look), key](pc::Machine& machine) {
      look(machine);
      machine.keyboard.Push(key);
    });
  }
  void Key(pc::BiosKey key) {
    Then([](pc::Machine&) {}, key);
  }
  bool Done() const { return steps.empty(); }
};

using ui::test::kDown;
using ui::test::kEnter;
using ui::test::kEsc;
using ui::test::kLeft;
using ui::test::kPgDn;
using ui::test::kPgUp;
using ui::test::kRight;
using ui::test::kUp;

using ui::test::AttrAt;
using ui::test::CharAt;
inline std::string Row(const pc::Machine& machine, int y, int from = 0, int count = 80) {
  return ui::test::TextAt(machine, from, y, count);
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
