// What the pattern editor's drive tests share: a run from the splash into a pattern, the look at
// the screen that ends it, the MIDI dumps on the way, and a table form for screen cells.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "editor/tests/drive_run.h"
#include "editor/tests/screen_reference.h"

namespace editor::testing::pattern_drive {

// Past the splash, one pattern allocated and opened, the cursor on the note of track 1, row 0.
inline constexpr const char* kIntoPattern = "key Space\nkey Ins\nkey Ctrl+Enter\nkey Tab\n";

inline std::string Lines(const std::vector<std::string>& script) {
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  return text;
}

inline std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

struct PatternRun {
  DriveResult result;
  std::vector<std::string> lines;

  // The last `screen` and `attrs` dumps of a script that ends with "screen\nattrs\n".
  std::string Text(int y, int from, int count) const {
    std::vector<std::string> glyphs = Glyphs(lines.at(lines.size() - 101 + y));
    std::string text;
    for (int x = from; x < from + count; ++x) text += glyphs.at(x);
    return text;
  }
  std::string Attributes(int y, int from, int count) const {
    return lines.at(lines.size() - 51 + y).substr(size_t(from) * 2, size_t(count) * 2);
  }
  // The lines of the `midi` dumps, in order ("midi: none" included).
  std::vector<std::string> Midi() const {
    std::vector<std::string> midi;
    for (const std::string& line : lines) {
      size_t colon = line.find(": ");
      bool numbered = colon != std::string::npos && colon > 0 && colon < 12 &&
                      std::all_of(line.begin(), line.begin() + long(colon),
                                  [](char c) { return c >= '0' && c <= '9'; });
      if (line == "midi: none" || numbered) midi.push_back(line);
    }
    return midi;
  }
};

// Runs `keys` after kIntoPattern (or after `prefix`) in a fresh directory.
inline PatternRun DriveKeys(const std::string& keys,
                            const std::vector<std::string>& arguments = {"/MIDI330"},
                            const std::string& prefix = kIntoPattern) {
  EditorDrive drive;
  PatternRun run{drive.Run(prefix + keys, arguments), {}};
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  run.lines = run.result.Lines();
  return run;
}

// Cells expected on the screen: glyphs, attributes (hex pairs), or both, from column x of row y.
struct Look {
  int x, y;
  std::string text;   // "" for none
  std::string attrs;  // "" for none
};

inline void ExpectLooks(const PatternRun& run, const std::vector<Look>& looks) {
  ASSERT_GE(run.lines.size(), 101u) << run.result.dumps;
  for (const Look& look : looks) {
    int width = int(std::max(look.text.size(), look.attrs.size() / 2));
    if (!look.text.empty()) {
      EXPECT_EQ(run.Text(look.y, look.x, width), look.text) << "at " << look.x << "," << look.y;
    }
    if (!look.attrs.empty()) {
      EXPECT_EQ(run.Attributes(look.y, look.x, width), look.attrs)
          << "at " << look.x << "," << look.y;
    }
  }
}

// A named run of keys and what the screen shows after it.
struct ScreenCase {
  const char* name;
  std::string keys;
  std::vector<Look> looks;
};

inline void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.name;
}

inline std::string CaseName(const ::testing::TestParamInfo<ScreenCase>& info) {
  return info.param.name;
}

}  // namespace editor::testing::pattern_drive
