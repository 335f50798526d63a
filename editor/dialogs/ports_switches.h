// The switches under the ports in the ports window: one row each, naming a setting and its
// state (" Clock out: off"), which Enter turns over. The change takes effect at once and is
// remembered in the ports file for the next start. A switch is a row of the table in
// ports_switches.cpp.
#pragma once

#include <cstddef>
#include <string>

namespace editor {

struct Editor;

inline constexpr size_t kSwitchRows = 3;

// Row `row`'s text, `width` cells.
std::string SwitchRowText(Editor& editor, size_t row, size_t width);
// Enter on row `row`: the setting turns over, is remembered and said on the message line.
void ToggleSwitchRow(Editor& editor, size_t row);

}  // namespace editor
