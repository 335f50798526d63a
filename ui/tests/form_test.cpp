// EditForm and the FieldTable: layout, navigation, the line editor, storing and cancelling.
#include "ui/tests/test_support.h"

namespace ui::test {
namespace {

// Drives EditForm and the field slots from end to end by filling slots, queuing keys, running a
// form, then comparing the return value, the slots and the screen. A test loads slots before the
// form opens, because the form shows what they hold and stores back into them. Keys come either
// from a queue filled beforehand or from a frontend step, which can look at the screen while the
// form is still open. Most keyboard tests share one fixture for the editor variant, and a derived
// one reruns the form as the setup variant. The last tests call the character filter and the slot
// accessors directly.
std::string Slot(const UiToolkit& ui, int slot) {
  uint8_t bytes[kFieldTextBytes];
  // GetFieldText leaves the buffer alone for a slot out of range and stops at a 0 byte, so the
  // zero fill makes either case differ from the blanks that Padded expects.
  std::fill(std::begin(bytes), std::end(bytes), 0);
  ui.GetFieldText(slot, bytes);
  return std::string(reinterpret_cast<char*>(bytes), kFieldTextBytes);
}

// Slots are blank-filled to their full size, so expected texts are too. The text must not exceed
// kFieldTextBytes: the unsigned subtraction would wrap and the string constructor would throw.
std::string Padded(const std::string& text) {
  return text + std::string(kFieldTextBytes - text.size(), ' ');
}

// Lines joined into a template: each ended by 0, the whole by 0xFF.
std::string Template(const std::vector<std::string>& lines) {
  std::string bytes;
  // Adding '\0' as a character keeps it inside the string, where a string literal would end at it.
  // An empty line becomes a lone 0, which the form shows as a blank row.
  for (const auto& line : lines) bytes += line + '\0';
  return bytes + '\xFF';
}

// A pattern name form: one 16-character text field.
const std::string kNameForm = Template({"~\x0F Name: $$$$$$$$$$$$$$$$ "});

class FormTest : public ToolkitTest {
 protected:
  explicit FormTest(ToolkitVariant variant = ToolkitVariant::Editor) : ToolkitTest(variant) {}

  // With the default position the frame's corner is at (5, 10), so the first inner cell is column
  // 6, row 11. The columns expected in the tests count from there: kNameForm has seven cells
  // before its field, which therefore starts at column 13. The escape pair takes no cell.
  uint16_t Run(const std::string& form, int x = 5, int y = 10) {
    return ui.EditForm({.x = x,
                        .y = y,
                        .fieldAttribute = 0x1F,
                        .activeAttribute = 0x0F,
                        .textAttribute = 0x07,
                        .firstField = 0,
                        .textCharacters = kStandardCharacters,
                        .formTemplate = form.c_str()});
  }
};

TEST_F(FormTest, SaveDialogLayoutAndFieldOrder) {
  // The first line alone sets the box width, so it is padded to 48 cells; the shorter lines below
  // it do not matter. The inner columns are 19 to 66, and the first field follows 15 fixed cells,
  // at column 34.
  const std::string form = Template({
      "   File name: [$$$$$$$$.TRK]                    ",
      "",
      " Title:    ~\x0E[$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$]",
      "",
      " Composer: [$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$]",
      "",
      "         Enter accepts, Esc cancels",
  });
  ui.ClearFields();
  ui.SetFieldText(0, "SONG");
  ui.SetFieldText(1, "Old title");
  FillBusyScreen(machine);
  // Taken after the busy fill and before the form opens, so the comparison at the end shows that
  // closing the form restores what lay beneath it.
  std::vector<uint8_t> before = Snapshot(machine);
  frontend.steps.push_back([&](pc::Machine& m) {
    // A 48-column, 7-line box at (18, 23).
    EXPECT_EQ(CharAt(m, 18, 23), 0xDA);
    EXPECT_EQ(CharAt(m, 67, 23), 0xBF);
    EXPECT_EQ(CharAt(m, 18, 31), 0xC0);
    EXPECT_EQ(AttrAt(m, 18, 23), kFormFrameAttribute);
    EXPECT_EQ(TextAt(m, 19, 24, 27), "   File name: [SONG    .TRK");
    EXPECT_EQ(TextAt(m, 31, 26, 10), "Old title ");
    EXPECT_EQ(AttrAt(m, 30, 26), 0x0E);  // fixed text after an escape
    EXPECT_EQ(AttrAt(m, 21, 24), 0x07);
    // The first field is visited: active attribute and the block cursor on its first cell.
    for (int x = 34; x < 42; ++x) EXPECT_EQ(AttrAt(m, x, 24), 0x1E) << x;
    EXPECT_EQ(AttrAt(m, 34, 26), 0x0F);
    EXPECT_EQ(m.video.State().cursorRow, 24);
    EXPECT_EQ(m.video.State().cursorColumn, 34);
    EXPECT_TRUE(m.video.State().CursorVisible());
    // Down leaves the first field unedited, so SONG must survive. The next Down comes after typing
    // and has to store New, which replaces the whole old title because its first letter lands on
    // cell 0.
    Push(m, {kDown});
    Type(m, "New");
    Push(m, {kDown});
    Type(m, "Me");
    Push(m, {kEnter});
  });
  frontend.steps.push_back([&](pc::Machine& m) {
    // Enter after editing the last field stores it and stays: the form is still open.
    EXPECT_EQ(TextAt(m, 31, 28, 4), "Me  ");
    EXPECT_EQ(CharAt(m, 18, 23), 0xDA);
    m.keyboard.Push(kEnter);
  });
  EXPECT_EQ(ui.EditForm({.x = 18,
                         .y = 23,
                         .fieldAttribute = 0x0F,
                         .activeAttribute = 0x1E,
                         .textAttribute = 0x07,
                         .firstField = 0,
                         .textCharacters = kStandardCharacters,
                         .formTemplate = form.c_str()}),
            kFormAccepted);
  EXPECT_EQ(Slot(ui, 0), Padded("SONG"));
  EXPECT_EQ(Slot(ui, 1), Padded("New"));
  EXPECT_EQ(Slot(ui, 2), Padded("Me"));
  EXPECT_EQ(Snapshot(machine), before);
  EXPECT_FALSE(machine.video.State().CursorVisible());
  EXPECT_TRUE(dos.blocks.empty());
}

// Exactly 64 characters, a full slot with no blank at the end, so a shift at the far end becomes
// visible.
const std::string kFullSlot = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!?";

// Each case starts on cell 0 of the single field. A character typed there blanks the old text
// first, while one typed further on overwrites a single cell, so most cases move right before
// editing. In the Del case, x overwrites b and steps to cell 2, then Del removes c: abcdef becomes
// axdef.
TEST_F(FormTest, LineEditorOnATextField) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<pc::BiosKey> keys;  // Enter stores, a second Enter accepts
    std::string stored;
  };
  const Case cases[] = {
      {"typing on cell 0 replaces", "Pattern 01", {Char('x'), kEnter, kEnter}, "x"},
      {"typing further on overwrites",
       "Pattern 01",
       {kRight, kRight, Char('x'), kEnter, kEnter},
       "Paxtern 01"},
      {"backspace deletes left",
       "abcdef",
       {kRight, kRight, kRight, kBackspace, kEnter, kEnter},
       "abdef"},
      {"del deletes here", "abcdef", {kRight, Char('x'), kDel, kEnter, kEnter}, "axdef"},
      {"backspace on cell 0 blanks", "abcdef", {kBackspace, kEnter, kEnter}, ""},
      {"del on cell 0 blanks", "abcdef", {kDel, kEnter, kEnter}, ""},
      {"refused characters",
       "abc",
       {kRight, Char('~'), Extended(kScanPgUp), Char('Z'), kEnter, kEnter},
       "aZc"},
      {"cursor keys inside the field",
       "abc",
       {kRight, kRight, kLeft, Char('9'), kEnter, kEnter},
       "a9c"},
      // The whole slot is edited, also the part the field does not show.
      {"del pulls the hidden part in",
       kFullSlot,
       {kRight, kDel, kEnter, kEnter},
       kFullSlot.substr(0, 1) + kFullSlot.substr(2) + kFullSlot.back()},
      {"accented and apostrophe", "abc", {Char('\x82'), Char('\''), kEnter, kEnter}, "\x82'"},
  };
  // Both Enters must be used up by the form. A key left in the queue would mean that it closed too
  // early, and would also leak into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.ClearFields();
    ui.SetFieldText(0, c.start.c_str());
    Push(machine, c.keys);
    EXPECT_EQ(Run(kNameForm), kFormAccepted);
    EXPECT_EQ(Slot(ui, 0), Padded(c.stored));
    EXPECT_FALSE(machine.keyboard.Available());
  }
}

TEST_F(FormTest, BackspaceMovesTheCursorBack) {
  ui.ClearFields();
  ui.SetFieldText(0, "abcdef");
  // From cell 3, Backspace removes the c on cell 2 and leaves the cursor there, hence column 13 +
  // 2.
  Push(machine, {kRight, kRight, kRight, kBackspace});
  frontend.steps.push_back([&](pc::Machine& m) {
    EXPECT_EQ(TextAt(m, 13, 11, 6), "abdef ");
    EXPECT_EQ(m.video.State().cursorColumn, 13 + 2);
    Push(m, {kEnter, kEnter});
  });
  Run(kNameForm);
}

TEST_F(FormTest, TypingIntoTheLastCellStoresAndMovesOn) {
  const std::string form = Template({" A:$$$ B:$$$ "});
  ui.ClearFields();
  // No Enter follows: the third character fills the three-cell field, which alone must store it
  // and visit the next one.
  Type(machine, "abc");
  frontend.steps.push_back([&](pc::Machine& m) {
    EXPECT_EQ(Slot(ui, 0), Padded("abc"));
    EXPECT_EQ(AttrAt(m, 15, 11), 0x0F);  // the second field is visited
    EXPECT_EQ(m.video.State().cursorColumn, 15);
    m.keyboard.Push(kEsc);
  });
  EXPECT_EQ(Run(form), kFormCancelled);
  EXPECT_EQ(Slot(ui, 0), Padded("abc")) << "a stored field stays stored on cancel";
}

TEST_F(FormTest, BlankedFieldStaysBlankAfterCancel) {
  const std::string form = Template({" A:$$$ B:$$$ "});
  ui.ClearFields();
  ui.SetFieldText(0, "old");
  ui.SetFieldText(1, "two");
  // Del on cell 0 blanks the field and Down leaves it. The cancel that follows must not bring the
  // old text back, and the second field, visited but not edited, keeps its own.
  Push(machine, {kDel, kDown, kEsc});
  EXPECT_EQ(Run(form), kFormCancelled);
  EXPECT_EQ(Slot(ui, 0), Padded(""));
  EXPECT_EQ(Slot(ui, 1), Padded("two"));
}

TEST_F(FormTest, NavigationBetweenFields) {
  // Three fields on two lines: reading order is A, B, C whatever their kinds.
  const std::string form = Template({" A:$$ N:### ", " C:$$       "});
  struct Case {
    const char* name;
    std::vector<pc::BiosKey> keys;  // then 'z' or '9' marks the field the form is on
    int markedSlot;                 // text slot ('A' 0, 'C' 1), or -1 for the numeric field
    uint32_t number;                // the numeric slot afterwards: 9 typed on cell 0, 49 on 2
  };
  // The number tells which cell was reached. The field shows 45 as " 45": a 9 on cell 0 blanks the
  // rest and gives 9, while a 9 on cell 2 replaces the 5 and gives 49. A result of 45 means that
  // the numeric field was not edited.
  const Case cases[] = {
      {"down", {kDown, kDown}, 1, 45},
      {"down stops at the last field", {kDown, kDown, kDown, kPgDn}, 1, 45},
      {"up stops at the first field", {kUp, kPgUp}, 0, 45},
      {"right through a field", {kRight, kRight}, -1, 9},
      {"left from cell 0 to the last cell", {kDown, kDown, kLeft}, -1, 49},
      {"right and left within a field", {kDown, kRight, kRight, kLeft, kRight}, -1, 49},
      {"end and home", {kEnd, kHome}, 0, 45},
      {"enter moves on", {kEnter}, -1, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.ClearFields();
    ui.SetFieldValue(0, 45, 0);
    Push(machine, c.keys);
    // In the editor Esc while editing is ignored; Up stores; Esc cancels. (A digit on the
    // numeric field's last cell stores at once; the keys left over are dropped.)
    Push(machine, {Char(c.markedSlot < 0 ? '9' : 'z'), kEsc, kUp, kEsc});
    EXPECT_EQ(Run(form), kFormCancelled);
    machine.keyboard.Clear();
    EXPECT_EQ(ui.GetFieldValue(0).value, c.number);
    if (c.markedSlot >= 0) {
      EXPECT_EQ(Slot(ui, c.markedSlot).substr(0, 1), "z");
    }
  }
}

TEST_F(FormTest, NumericFields) {
  // The fields are numeric slots 0 and 1. The second has six cells, three digits, the point and
  // two decimals, and Right also stops on the point, so five steps from cell 0 reach the last
  // decimal.
  const std::string form = Template({" N:### D:###^## "});
  struct Case {
    const char* name;
    uint32_t start;
    std::vector<pc::BiosKey> keys;
    uint32_t value;
    uint8_t hundredths;
    int slot;
  };
  const Case cases[] = {
      // "  7": typing 4 on cell 1 gives " 47".
      {"edit in place", 7, {kRight, Char('4'), kEnter}, 47, 0, 0},
      {"trailing blank", 7, {Char('1'), Char('2'), Char(' ')}, 12, 0, 0},
      {"blanks give 0", 7, {kDel, kEnter}, 0, 0, 0},
      {"point refused without one", 7, {kRight, kRight, Char('.'), Char('3')}, 3, 0, 0},
      {"decimals",
       0,
       {kDown, Char(' '), Char(' '), Char('5'), Char('.'), Char('3'), kEnter},
       5,
       30,
       1},
      {"decimals edited in place",
       40,
       {kDown, kRight, kRight, kRight, kRight, kRight, Char('7')},
       40,
       7,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.ClearFields();
    ui.SetFieldValue(c.slot, c.start, 0);
    Push(machine, c.keys);
    Push(machine, {kEsc});
    // The keys end in navigation after the store; Esc leaves the stored value.
    EXPECT_EQ(Run(form), kFormCancelled);
    EXPECT_FALSE(machine.keyboard.Available());
    EXPECT_EQ(ui.GetFieldValue(c.slot).value, c.value);
    EXPECT_EQ(ui.GetFieldValue(c.slot).hundredths, c.hundredths);
  }
}

TEST_F(FormTest, NumericFieldShowsItsSlotRightAligned) {
  const std::string form = Template({" D:###^## "});
  ui.ClearFields();
  ui.SetFieldValue(0, 7, 5);
  frontend.steps.push_back([&](pc::Machine& m) {
    EXPECT_EQ(TextAt(m, 9, 11, 6), "  7.05");
    // One Enter is enough here: nothing was edited, so on the last field it accepts at once
    // instead of storing first.
    m.keyboard.Push(kEnter);
  });
  EXPECT_EQ(Run(form), kFormAccepted);
}

TEST_F(FormTest, EditorIgnoresEscWhileEditing) {
  ui.ClearFields();
  ui.SetFieldText(0, "old");
  // If Esc ended the edit, the later letters would not join the n. Enter stores the word and stays
  // on the only field, where the last Esc cancels.
  Push(machine, {Char('n'), kEsc, Char('e'), kEsc, Char('w'), kEnter, kEsc});
  EXPECT_EQ(Run(kNameForm), kFormCancelled);
  EXPECT_EQ(Slot(ui, 0), Padded("new"));
}

class SetupFormTest : public FormTest {
 protected:
  SetupFormTest() : FormTest(ToolkitVariant::Setup) {}
};

TEST_F(SetupFormTest, EscWhileEditingStoresAndAccepts) {
  const std::string form = Template({" Port: ### "});
  ui.ClearFields();
  ui.SetFieldValue(0, 3, 0);
  // The single Esc has to do both jobs, store the 2 and close the form as accepted. The editor
  // variant ignores the same key while editing.
  Push(machine, {Char('2'), kEsc});
  EXPECT_EQ(Run(form), kFormAccepted);
  EXPECT_EQ(ui.GetFieldValue(0).value, 2u);
  EXPECT_FALSE(machine.keyboard.Available());
}

TEST_F(SetupFormTest, EscInNavigationCancels) {
  ui.ClearFields();
  ui.SetFieldText(0, "abc");
  // Right moves the cursor without starting an edit, so this Esc still counts as navigation and
  // cancels.
  Push(machine, {kRight, kEsc});
  EXPECT_EQ(Run(kNameForm), kFormCancelled);
  EXPECT_EQ(Slot(ui, 0), Padded("abc"));
}

TEST(FieldCharactersTest, StandardSetsOfBothVariants) {
  pc::Machine machine;
  FakeDos dos;
  UiToolkit editor(machine, ToolkitVariant::Editor, &dos);
  UiToolkit setup(machine, ToolkitVariant::Setup, &dos);
  int editorCount = 0, setupCount = 0;
  for (int c = 0; c < 256; ++c) {
    editorCount += editor.TextCharacterAccepted(uint8_t(c), kStandardCharacters);
    setupCount += setup.TextCharacterAccepted(uint8_t(c), kStandardCharacters);
  }
  // 62 letters and digits, 30 punctuation characters including the blank, and 14 accented letters
  // make 106; the editor's apostrophe is the 107th.
  EXPECT_EQ(editorCount, 107);
  EXPECT_EQ(setupCount, 106);
  EXPECT_TRUE(editor.TextCharacterAccepted('\'', kStandardCharacters));
  EXPECT_FALSE(setup.TextCharacterAccepted('\'', kStandardCharacters));
  // The 0 needs its own check because strchr would find the terminator of the punctuation string
  // and report a match.
  for (uint8_t c : {'~', '\0', '\x7F', '`', '\xE0'}) {
    EXPECT_FALSE(editor.TextCharacterAccepted(c, kStandardCharacters)) << int(c);
  }
  // A caller's own list ends at 0xFF rather than at 0. The tilde is refused before the list is
  // searched, so listing it has no effect.
  const char own[] = "ab~\xFF";
  EXPECT_TRUE(editor.TextCharacterAccepted('b', own));
  EXPECT_FALSE(editor.TextCharacterAccepted('c', own));
  EXPECT_FALSE(editor.TextCharacterAccepted('~', own)) << "never, even when listed";
}

TEST_F(FormTest, FieldTextSlots) {
  ui.ClearFields();
  std::string seventy(70, 'q');
  // The changing letters show which part of the text was kept; 70 equal ones would reveal only the
  // length.
  for (int i = 0; i < 70; ++i) seventy[i] = char('A' + i % 26);
  ui.SetFieldText(3, seventy.c_str());
  EXPECT_EQ(Slot(ui, 3), seventy.substr(0, 64));
  ui.SetFieldText(3, "short");
  EXPECT_EQ(Slot(ui, 3), Padded("short")) << "the rest of the slot is blanked";
  // Slot 31 with the largest 32-bit value checks that the number is stored at full width.
  ui.SetFieldValue(31, 4294967295u, 99);
  EXPECT_EQ(ui.GetFieldValue(31).value, 4294967295u);
  EXPECT_EQ(ui.GetFieldValue(31).hundredths, 99);
  ui.ClearFields();
  EXPECT_EQ(Slot(ui, 3), Padded(""));
  EXPECT_EQ(ui.GetFieldValue(31).value, 0u);
}

}  // namespace
}  // namespace ui::test
