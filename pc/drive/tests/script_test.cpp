#include "pc/drive/script.h"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

struct GoodLine {
  const char* line;
  ScriptCommandKind kind;
  std::vector<BiosKey> keys;  // Key and Type
};

// Lines that parse, with the pairs a key or type line queues.
const GoodLine kGoodLines[] = {
    {"key a", ScriptCommandKind::Key, {{'a', 0x1E}}},
    {"key A", ScriptCommandKind::Key, {{'A', 0x1E}}},
    {"key ?", ScriptCommandKind::Key, {{'?', 0x35}}},
    {"key +", ScriptCommandKind::Key, {{'+', 0x0D}}},
    {"key #", ScriptCommandKind::Key, {{'#', 0x04}}},
    {"key Ctrl++", ScriptCommandKind::Key, {}},  // Ctrl on the = key gives nothing
    {"key Shift+Ins", ScriptCommandKind::Key, {{0, 0x52, kLeftShift}}},
    {"key Ctrl+Enter", ScriptCommandKind::Key, {{0x0A, 0x1C, kCtrl}}},
    {"key Ctrl+F1", ScriptCommandKind::Key, {{0, 0x5E, kCtrl}}},
    {"key Alt+x", ScriptCommandKind::Key, {{0, 0x2D, kAlt}}},
    {"key Ctrl+Shift+Tab", ScriptCommandKind::Key, {{0, 0x94, kCtrl | kLeftShift}}},
    {"key Ctrl+Alt+Del", ScriptCommandKind::Key, {}},
    {"key Esc   # leave", ScriptCommandKind::Key, {{0x1B, 0x01}}},
    {"  key Space", ScriptCommandKind::Key, {{0x20, 0x39}}},
    {"key Enter\r", ScriptCommandKind::Key, {{0x0D, 0x1C}}},
    {"type a B", ScriptCommandKind::Type, {{'a', 0x1E}, {' ', 0x39}, {'B', 0x30}}},
    {"type  #", ScriptCommandKind::Type, {{' ', 0x39}, {'#', 0x04}}},
    {"type", ScriptCommandKind::Type, {}},
    {"hold Alt", ScriptCommandKind::Hold, {}},
    {"release Shift", ScriptCommandKind::Release, {}},
    {"tick 0", ScriptCommandKind::Tick, {}},
    {"tick 36", ScriptCommandKind::Tick, {}},
    {"screen", ScriptCommandKind::Screen, {}},
    {"attrs # colours", ScriptCommandKind::Attrs, {}},
    {"cell 79 49", ScriptCommandKind::Cell, {}},
    {"midi", ScriptCommandKind::Midi, {}},
    {"png shot.png", ScriptCommandKind::Png, {}},
    {"down a", ScriptCommandKind::Down, {{'a', 0x1E}}},
    {"down Shift+Ins  # marking", ScriptCommandKind::Down, {{0, 0x52, kLeftShift}}},
    {"midi-in 90 3C 64", ScriptCommandKind::MidiIn, {}},
    {"midi-in c5 7f  # program change", ScriptCommandKind::MidiIn, {}},
    {"midi-in EF 00 7F", ScriptCommandKind::MidiIn, {}},
    {"clock-in F8", ScriptCommandKind::ClockIn, {}},
    {"clock-in fa  # start", ScriptCommandKind::ClockIn, {}},
    {"clock-in F2 7F 00", ScriptCommandKind::ClockIn, {}},
    {"clocks 24 120", ScriptCommandKind::Clocks, {}},
    {"midi-times", ScriptCommandKind::MidiTimes, {}},
};

class GoodLineTest : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodLineTest, Parses) {
  const GoodLine& good = GetParam();
  Script script;
  ScriptError error;
  ASSERT_TRUE(ParseScript(good.line, script, error)) << error.reason;
  ASSERT_EQ(script.commands.size(), 1u);
  const ScriptCommand& command = script.commands[0];
  EXPECT_EQ(command.kind, good.kind);
  ASSERT_EQ(command.keys.size(), good.keys.size());
  for (size_t i = 0; i < good.keys.size(); ++i) {
    EXPECT_EQ(command.keys[i], good.keys[i]) << i;
    EXPECT_EQ(command.keys[i].heldFlags, good.keys[i].heldFlags) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Script, GoodLineTest, ::testing::ValuesIn(kGoodLines));

// Lines the loader refuses.
const char* const kBadLines[] = {
    "press a",           // unknown command
    "key",               // no name
    "key Escape",        // unknown key name
    "key esc",           // names are case-sensitive
    "key Shift",         // a modifier alone
    "key Shift+",        // a modifier with no key
    "key Hyper+a",       // unknown modifier
    "key a b",           // two keys
    "key a#",            // not a key name
    "type caf\xC3\xA9",  // no key types it
    "hold Meta",         //
    "hold",              //
    "tick",              // bad numbers
    "tick -1",           //
    "tick 2x",           //
    "tick 1000000001",
    "tick 99999999999",
    "cell 80 0",                       // off the screen
    "cell 0 50",                       //
    "cell 3",                          //
    "png",                             // no file
    "screen now",                      // stray argument
    "midi#",                           // not a command
    "down",                            // no name
    "down q r",                        // two keys
    "down Ctrl+1",                     // the keyboard types nothing for it
    "up a",                            // not down
    "again a",                         // not down
    "midi-in",                         // no message
    "midi-in 90 3C",                   // a byte short
    "midi-in 90 3C 64 00",             // a byte too many
    "midi-in C0 05 00",                //
    "midi-in 3C 64",                   // no status byte
    "midi-in F8",                      // real-time: not a channel message
    "midi-in F0 7E F7",                // system exclusive
    "midi-in 90 80 64",                // a status byte as data
    "midi-in 90 3C 6",                 // one digit
    "midi-in 90 3C 6G",                // not hex
    "clock-in",                        // no message
    "clock-in 90 3C 64",               // a channel message
    "clock-in F2 05",                  // a byte short
    "clock-in F2 05 80",               // a status byte as data
    "clock-in FC 00",                  // a byte too many
    "clock-in FE",                     // active sensing is not followed
    "clocks",                          // no count
    "clocks 0 120",                    // no clock
    "clocks 24",                       // no tempo
    "clocks 24 0.5",                   // too slow
    "clocks 24 1200",                  // too fast
    "clocks 24 12O",                   // not a number
    "clocks 24 120.",                  //
    "clocks 24 120 jitter 1",          // no seed
    "clocks 24 120 jitter x 3",        // no jitter
    "clocks 24 120 130 140",           // a third tempo
    "clocks 24 120 jitter 1 3 again",  // stray argument
    "midi-times now",                  //
};

class BadLineTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadLineTest, IsRefusedWithItsLineNumber) {
  // The bad line comes after good ones, so its number must be counted right, comments and
  // blank lines included.
  std::string source = std::string("key a\n# comment\n\ntick 1\n") + GetParam() + "\nscreen\n";
  Script script;
  ScriptError error;
  ASSERT_FALSE(ParseScript(source, script, error));
  EXPECT_EQ(error.lineNumber, 5);
  EXPECT_EQ(error.line, GetParam());
  EXPECT_FALSE(error.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Script, BadLineTest, ::testing::ValuesIn(kBadLines));

// A key goes down, may repeat, and comes up, by its place on the keyboard: "a" and "A" are one
// key, and each down and repeat queues its keystroke with that key; a key is down at most once.
TEST(ScriptTest, KeysGoDownRepeatAndComeUpInStep) {
  Script script;
  ScriptError error;
  ASSERT_TRUE(ParseScript("down a\nagain a\ndown s\nup A\nup s\ndown a\n", script, error))
      << error.reason;
  ASSERT_EQ(script.commands.size(), 6u);
  const uint16_t a = script.commands[0].hostKey, s = script.commands[2].hostKey;
  EXPECT_NE(a, 0);
  EXPECT_NE(a, s);
  EXPECT_EQ(script.commands[1].kind, ScriptCommandKind::Again);
  EXPECT_EQ(script.commands[3].kind, ScriptCommandKind::Up);
  for (int i : {0, 1, 3, 5}) EXPECT_EQ(script.commands[size_t(i)].hostKey, a) << i;
  for (int i : {0, 1, 5}) {
    ASSERT_EQ(script.commands[size_t(i)].keys.size(), 1u);
    EXPECT_EQ(script.commands[size_t(i)].keys[0].hostKey, a);
  }
  EXPECT_TRUE(script.commands[3].keys.empty());  // letting go queues nothing

  for (const char* bad : {"down a\ndown a\n", "down a\nup a\nup a\n", "down a\nup a\nagain a\n"}) {
    EXPECT_FALSE(ParseScript(bad, script, error)) << bad;
    EXPECT_EQ(error.reason.empty(), false);
  }
}

TEST(ScriptTest, MidiInKeepsItsBytes) {
  Script script;
  ScriptError error;
  ASSERT_TRUE(ParseScript("midi-in e0 1A 40\nmidi-in D3 05\n", script, error)) << error.reason;
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[0].bytes, (std::vector<uint8_t>{0xE0, 0x1A, 0x40}));
  EXPECT_EQ(script.commands[1].bytes, (std::vector<uint8_t>{0xD3, 0x05}));
}

// A clock line keeps its message; a run of clocks its count, tempi, jitter and seed (the end
// tempo is the start's unless named).
TEST(ScriptTest, ClockLinesKeepTheirArguments) {
  Script script;
  ScriptError error;
  ASSERT_TRUE(
      ParseScript("clock-in f2 05 02\nclocks 96 173.2\nclocks 192 120 150 jitter 1.5 42\n"
                  "clocks 10 90 jitter 0 0\n",
                  script, error))
      << error.reason;
  ASSERT_EQ(script.commands.size(), 4u);
  EXPECT_EQ(script.commands[0].bytes, (std::vector<uint8_t>{0xF2, 0x05, 0x02}));
  const ScriptCommand& steady = script.commands[1];
  EXPECT_EQ(steady.count, 96u);
  EXPECT_DOUBLE_EQ(steady.clocks.bpm, 173.2);
  EXPECT_DOUBLE_EQ(steady.clocks.bpmEnd, 173.2);
  EXPECT_DOUBLE_EQ(steady.clocks.jitterMs, 0);
  const ScriptCommand& ramp = script.commands[2];
  EXPECT_EQ(ramp.count, 192u);
  EXPECT_DOUBLE_EQ(ramp.clocks.bpm, 120);
  EXPECT_DOUBLE_EQ(ramp.clocks.bpmEnd, 150);
  EXPECT_DOUBLE_EQ(ramp.clocks.jitterMs, 1.5);
  EXPECT_EQ(ramp.clocks.seed, 42u);
  EXPECT_DOUBLE_EQ(script.commands[3].clocks.bpmEnd, 90);
}

TEST(ScriptTest, CommandsKeepOrderArgumentsAndLineNumbers) {
  Script script;
  ScriptError error;
  ASSERT_TRUE(
      ParseScript("tick 12\r\n\n   # note\ncell 3 2\npng out/a.png\nhold Ctrl", script, error));
  ASSERT_EQ(script.commands.size(), 4u);
  EXPECT_EQ(script.commands[0].count, 12u);
  EXPECT_EQ(script.commands[0].lineNumber, 1);
  EXPECT_EQ(script.commands[1].x, 3);
  EXPECT_EQ(script.commands[1].y, 2);
  EXPECT_EQ(script.commands[1].lineNumber, 4);
  EXPECT_EQ(script.commands[2].path, "out/a.png");
  EXPECT_EQ(script.commands[3].modifier, kCtrl);
  EXPECT_EQ(script.commands[3].lineNumber, 6);
}

}  // namespace
}  // namespace pc
