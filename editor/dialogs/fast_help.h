// The fast-help windows of the structure editor, the pattern editor and the settings mode.
#pragma once

#include <cstdint>

namespace editor {

struct Editor;

enum class HelpScreen : uint8_t { Structure, Pattern, Settings };

// Shows the help of one screen (the pattern editor's in two pages) and returns after a key.
void FastHelp(Editor& editor, HelpScreen screen);

}  // namespace editor
