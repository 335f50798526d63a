/*
 * Holds the help pages as constant strings in one shared notation. Each page is a single array
 * joined from adjacent literals, with HELP_HEADING in front, so a comma between lines would break
 * it. In the heading, the space after \x0F has to stay: a hex escape takes in all hex digits that
 * follow, and the F and A of the next word are such digits.
 */
#include "editor/data/help_texts.h"

namespace editor::data {

// Each page sets its own colour; every line, the last included, ends with a carriage return.
#define HELP_HEADING "~\x0F FASTHELP!\r\r"

// The explanations line up because the keys are padded to 12 characters, the leading space
// included. An escaped quote counts as one character, so lines with quotes look shifted in the
// source but not in the text.
const char kStructureHelp[] = HELP_HEADING
    " INS        to Insert a Pattern\r"
    " Sh+INS     to Allocate mem for a new Pattern\r"
    " DEL        to Delete a Pattern (Not from mem!)\r"
    " ENTER      to Give name to a Pattern\r"
    " Ctrl+ENTER to Edit Pattern\r"
    " \"S\"        to Put Stop!\r"
    " \"G\"        to Put Go to\r"
    " Sh+\"T\"     to Toggle Trace (only at pause)\r"
    " Sh+\"E\"     to Erase all\r"
    " Sh+\"1-8\"   to Toggle Mute\r"
    " \"+\",\"-\"    to Select between Patterns\r"
    " \"F1\",\"F2\"  to Start/Stop and Continue Music\r"
    " ALT        to Fast forward\r"
    " Cursors,\r"
    " Home,End,\r"
    " PGup/dn    to Do the usual things...\r";

// These lines are plain text with no link to the key handling, so a changed key needs its line
// changed here too. A key name of more than ten characters would push its explanation out of line.
const char kPatternHelp[] = HELP_HEADING
    " \"AWSEDF..\" to Put Note\r"
    " \"=\"        to Put Cut\r"
    " \"-\" or SPC to Put Continue\r"
    " ENTER      to See available values\r"
    " Ctrl+ENTER to Set Default Values\r"
    " ESC        to Back to Structure Editor\r"
    " Sh+\"S\"     to Toggle Solo\r"
    " Sh+\"1-8,M\" to Toggle Mute\r"
    " TAB,Sh+TAB to Move between Tracks\r"
    " \"F1\",\"F2\"  to Start/Stop and Continue Music\r"
    " ALT        to Fast forward\r"
    " Sh+UP/DN   to Mark Block\r"
    " Sh+L/R     to Move between Patterns\r"
    " Sh+\"C\"     to Copy Block\r"
    " Home,End,\r"
    " PGup/dn    to Do the usual things...\r";

// In the clear, copy and paste lines, Sh stands for the track and Ctrl for the whole pattern.
const char kPatternHelpMore[] = HELP_HEADING
    " \"`\"        to Enter Mixer\r"
    " \"<\",\">\"    to Transpose block/track\r"
    " INS,Sh+INS to Insert a Duration\r"
    " DEL,Sh+DEL to Delete a Duration\r"
    " F5->F9     to Position Cursor in Pattern\r"
    " Sh+F1      to Clear Track\r"
    " Ctrl+F1    to Clear Pattern\r"
    " Sh+F2      to Copy Track\r"
    " Ctrl+F2    to Copy Pattern\r"
    " Sh+F3      to Paste Track\r"
    " Ctrl+F3    to Paste Pattern\r";

// The escapes in the second key line come out as a backslash between two quotes, three characters,
// so it takes the same padding as the backquote line below it.
const char kSettingsHelp[] = HELP_HEADING
    " Sh+L/R     to Move between Patterns\r"
    " \"\\\"        to Put Star (new midichannel)\r"
    " \"`\"        to Enter Mixer\r"
    " ENTER      to See available values\r"
    " TAB,Sh+TAB to Move between Tracks\r"
    " Sh+\"D\"     to Set track to drumtrack\r"
    " Sh+\"1-8\"   to Toggle Mute\r"
    " \"+\",\"-\"    to Modify value\r"
    " \"F1\",\"F2\"  to Start/Stop and Continue Music\r"
    " ALT        to Fast forward\r"
    " Cursors,\r"
    " Home,End,\r"
    " PGup/dn    to Do the usual things...\r";

#undef HELP_HEADING

}  // namespace editor::data
