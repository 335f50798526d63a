// The fast-help pages: the keys of the structure editor, the pattern editor (two pages) and
// its track-settings mode, in the toolkit's colour-escape form.
#pragma once

namespace editor::data {

extern const char kStructureHelp[];
extern const char kPatternHelp[];
extern const char kPatternHelpMore[];
extern const char kSettingsHelp[];

}  // namespace editor::data
