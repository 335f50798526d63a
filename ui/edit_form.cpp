// EditForm: moving between the fields of a form and editing them with the line editor.
#include <algorithm>

#include "ui/form_layout.h"

namespace ui {
namespace {

// Tells typed characters from special keys by both bytes of the key: 0xE0 with scan code 0 still
// counts as a typed character, 0xE0 with any other scan code does not.
bool IsCharacterKey(const pc::BiosKey& key) {
  // Extended keys carry 0, the enhanced read's grey keys 0xE0 with a scan code.
  return key.character != 0 && !(key.character == 0xE0 && key.scan != 0);
}

// One running form: its fields, where the user is, and the line being edited.
class Form {
 public:
  Form(UiToolkit& ui, FieldTable& fields, const FormLayout& layout, uint8_t fieldAttribute,
       uint8_t activeAttribute, const char* textCharacters)
      : ui_(ui),
        fields_(fields),
        layout_(layout),
        fieldAttribute_(fieldAttribute),
        activeAttribute_(activeAttribute),
        textCharacters_(textCharacters) {}

  uint16_t Run(int firstField);

 private:
  // What a key did to the edit: Editing keeps the buffer open for more keys, Left has stored it
  // and goes back to moving between fields, Accepted has stored it and ends the whole form.
  enum class Outcome { Editing, Left, Accepted };

  const FormField& Current() const { return layout_.fields[current_]; }
  bool OnLastField() const { return current_ == layout_.fieldCount - 1; }
  bool Accepts(const FormField& field, uint8_t character, bool startingEdit) const;

  void ShowFields();
  void Visit();
  uint16_t End(uint16_t result);
  void NextField();
  void PreviousField(bool toLastCell);

  void StartEditing();
  Outcome EditKey(const pc::BiosKey& key);
  void DeleteAt(int cell);
  void Store();

  UiToolkit& ui_;
  // The caller's table, written by Store as soon as a field is left. Cancelling the form later
  // does not take those values back.
  FieldTable& fields_;
  const FormLayout& layout_;
  uint8_t fieldAttribute_;
  uint8_t activeAttribute_;
  const char* textCharacters_;
  int current_ = 0;
  // Cell within the current field, 0 to Cells() - 1. It also indexes buffer_, so a field may not
  // have more cells than kFieldTextBytes.
  int cursor_ = 0;
  // Holds the line only while a field is being edited; StartEditing fills it anew each time and
  // Store carries it into fields_.
  std::array<uint8_t, kFieldTextBytes> buffer_{};
};

// `startingEdit` is true while the key only decides whether editing begins, and false when it is
// about to be put in the buffer. A point typed in a field without one therefore opens the edit but
// is not entered.
bool Form::Accepts(const FormField& field, uint8_t character, bool startingEdit) const {
  if (!field.numeric) return ui_.TextCharacterAccepted(character, textCharacters_);
  if ((character >= '0' && character <= '9') || character == ' ') return true;
  // A point starts editing in any numeric field, but only a field with one takes it.
  return character == '.' && (field.point || startingEdit);
}

// Draws from the stored values, not from buffer_, so typed text shows up here only after Store.
void Form::ShowFields() {
  for (int i = 0; i < layout_.fieldCount; ++i) {
    const FormField& field = layout_.fields[i];
    if (field.numeric) {
      NumericSlot slot = fields_.numeric[field.slot];
      ui_.FormatNumber(slot.value, slot.hundredths, field.width, field.point, fieldAttribute_,
                       field.offset);
    } else {
      for (int c = 0; c < field.width; ++c) {
        // A screen cell takes two bytes, character then attribute, hence the step of 2: cell 3 of
        // a field at offset 100 lies at 106.
        ui_.PutCell(uint16_t(field.offset + c * 2), fields_.text[field.slot][c], fieldAttribute_);
      }
    }
  }
}

// Must follow ShowFields, which paints with the plain attribute and would wipe out the highlight
// set here.
void Form::Visit() {
  const FormField& field = Current();
  uint16_t cursorCell = uint16_t(field.offset + cursor_ * 2);
  ui_.ShowBlockCursor();
  ui_.SetCursorPos(OffsetRow(cursorCell), OffsetColumn(cursorCell));
  for (int c = 0; c < field.Cells(); ++c) {
    ui_.PutAttribute(uint16_t(field.offset + c * 2), activeAttribute_);
  }
}

// Redrawing the fields takes the highlight off the active one before the form returns.
uint16_t Form::End(uint16_t result) {
  ui_.HideCursor();
  ShowFields();
  return result;
}

// On the last field nothing changes, not even the cursor; a caller that wants the first cell there
// has to set it itself.
void Form::NextField() {
  if (OnLastField()) return;
  ++current_;
  cursor_ = 0;
}

// `toLastCell` is for stepping left out of a field, so that the cursor goes on from the end of the
// one before.
void Form::PreviousField(bool toLastCell) {
  if (current_ == 0) return;
  --current_;
  cursor_ = toLastCell ? Current().Cells() - 1 : 0;
}

// Two loops: the outer one moves between fields and cells, the inner one runs while a line is
// being edited. Both change current_ and cursor_, so the outer loop simply redraws from them after
// an edit.
uint16_t Form::Run(int firstField) {
  // Needs at least one field, as the upper bound would otherwise be -1; EditForm handles a form
  // without fields itself.
  current_ = std::clamp(firstField, 0, layout_.fieldCount - 1);
  cursor_ = 0;
  for (;;) {
    ShowFields();
    Visit();
    pc::BiosKey key = ui_.ReadKey();
    const int lastCell = Current().Cells() - 1;
    if (key.character == kCharEsc) return End(kFormCancelled);
    if (key.character == kCharEnter) {
      if (OnLastField()) return End(kFormAccepted);
      NextField();
    } else if (IsExtendedKey(key, kScanDown) || IsExtendedKey(key, kScanPgDn)) {
      NextField();
    } else if (IsExtendedKey(key, kScanUp) || IsExtendedKey(key, kScanPgUp)) {
      PreviousField(false);
    } else if (IsExtendedKey(key, kScanRight)) {
      if (cursor_ < lastCell) {
        ++cursor_;
      } else {
        NextField();
      }
    } else if (IsExtendedKey(key, kScanLeft)) {
      if (cursor_ > 0) {
        --cursor_;
      } else {
        PreviousField(true);
      }
    } else if (IsExtendedKey(key, kScanHome)) {
      current_ = 0;
      cursor_ = 0;
    } else if (IsExtendedKey(key, kScanEnd)) {
      current_ = layout_.fieldCount - 1;
      cursor_ = 0;
    } else if (key.character == kCharBackspace || IsExtendedKey(key, kScanDel) ||
               (IsCharacterKey(key) && Accepts(Current(), key.character, true))) {
      StartEditing();
      // The key that opened the edit is also its first key, so the character typed, or the
      // deletion, is not lost.
      Outcome outcome = EditKey(key);
      while (outcome == Outcome::Editing) {
        const FormField& field = Current();
        for (int c = 0; c < field.Cells(); ++c) {
          ui_.PutCell(uint16_t(field.offset + c * 2), buffer_[c], fieldAttribute_);
        }
        uint16_t cursorCell = uint16_t(field.offset + cursor_ * 2);
        ui_.SetCursorPos(OffsetRow(cursorCell), OffsetColumn(cursorCell));
        outcome = EditKey(ui_.ReadKey());
      }
      if (outcome == Outcome::Accepted) return End(kFormAccepted);
    }
  }
}

void Form::StartEditing() {
  // With the cursor on the first cell, Backspace and Del start from this blank line too; leaving
  // the field then stores blanks, or 0 in a numeric field.
  buffer_.fill(' ');
  // Typing on the first cell replaces the whole contents; elsewhere it edits them.
  if (cursor_ == 0) return;
  const FormField& field = Current();
  if (!field.numeric) {
    buffer_ = fields_.text[field.slot];
    return;
  }
  CellBuffer cells;
  // Only the character bytes are blanked, so a cell the formatter leaves alone reads as a blank in
  // the copy below.
  for (size_t i = 0; i < cells.cells.size(); i += 2) cells.cells[i] = ' ';
  NumericSlot slot = fields_.numeric[field.slot];
  UiToolkit::FormatNumber(slot.value, slot.hundredths, field.width, field.point, fieldAttribute_,
                          cells);
  for (int c = 0; c < field.Cells(); ++c) buffer_[c] = cells.cells[c * 2];
}

Form::Outcome Form::EditKey(const pc::BiosKey& key) {
  const FormField& field = Current();
  const int lastCell = field.Cells() - 1;
  // Backspace, Enter and Esc have nonzero character codes too; they are excluded here to reach
  // their own branches below.
  if (IsCharacterKey(key) && key.character != kCharBackspace && key.character != kCharEnter &&
      key.character != kCharEsc && Accepts(field, key.character, false)) {
    buffer_[cursor_] = key.character;  // no insert mode: the character replaces
    if (cursor_ < lastCell) {
      ++cursor_;
      return Outcome::Editing;
    }
    // Filling the last cell finishes the field without Enter. On the last field the cursor stays
    // on that cell, and the next key is again a moving key or starts a new edit.
    Store();
    NextField();
    return Outcome::Left;
  }
  if (key.character == kCharBackspace) {
    // The cursor steps back first, so the character to its left goes; on the first cell nothing
    // happens.
    if (cursor_ > 0) DeleteAt(--cursor_);
    return Outcome::Editing;
  }
  if (IsExtendedKey(key, kScanDel)) {
    DeleteAt(cursor_);
    return Outcome::Editing;
  }
  if (IsExtendedKey(key, kScanRight)) {
    if (cursor_ < lastCell) {
      ++cursor_;
      return Outcome::Editing;
    }
    Store();
    NextField();
    return Outcome::Left;
  }
  if (IsExtendedKey(key, kScanLeft)) {
    if (cursor_ > 0) {
      --cursor_;
      return Outcome::Editing;
    }
    Store();
    PreviousField(true);
    return Outcome::Left;
  }
  if (IsExtendedKey(key, kScanDown)) {
    Store();
    NextField();
    return Outcome::Left;
  }
  if (IsExtendedKey(key, kScanUp)) {
    Store();
    PreviousField(false);
    return Outcome::Left;
  }
  if (key.character == kCharEnter) {
    // On the last field the form stays: a second Enter accepts it.
    Store();
    // NextField does not reset the cursor on the last field, so it is done here.
    cursor_ = 0;
    NextField();
    return Outcome::Left;
  }
  // In other variants Esc is ignored during an edit: the user must leave the field before Esc can
  // cancel the form.
  if (key.character == kCharEsc && ui_.Variant() == ToolkitVariant::Setup) {
    Store();
    return Outcome::Accepted;
  }
  return Outcome::Editing;
}

void Form::DeleteAt(int cell) {
  // The bytes behind move one place left; the buffer's last byte stays as it was.
  std::copy(buffer_.begin() + cell + 1, buffer_.end(), buffer_.begin() + cell);
}

// Text is stored as the whole buffer. A number is read from the first nonblank on and ends at the
// first character that does not fit: "  12.5" gives 12 and 50 hundredths, "1 2" gives 1, and a
// blank line gives 0.
void Form::Store() {
  const FormField& field = Current();
  if (!field.numeric) {
    fields_.text[field.slot] = buffer_;
    return;
  }
  size_t i = 0;
  while (i < buffer_.size() && buffer_[i] == ' ') ++i;
  uint32_t value = 0;
  for (; i < buffer_.size() && buffer_[i] >= '0' && buffer_[i] <= '9'; ++i) {
    value = (value * 10 + (buffer_[i] - '0')) % 1000000000;  // only the last 9 digits count
  }
  uint8_t hundredths = 0;
  if (i < buffer_.size() && buffer_[i] == '.') {
    // A missing or nondigit place counts as 0, which makes ".5" 50 hundredths rather than 5.
    auto digit = [&](size_t at) {
      return at < buffer_.size() && buffer_[at] >= '0' && buffer_[at] <= '9' ? buffer_[at] - '0'
                                                                             : 0;
    };
    hundredths = uint8_t(digit(i + 1) * 10 + digit(i + 2));
  }
  fields_.numeric[field.slot] = {value, hundredths};
}

}  // namespace

// The form edits the toolkit's own fields_, so the values outlive the form. Once the window is
// open, both kinds of form come down to the single CloseWindow at the end.
uint16_t UiToolkit::EditForm(const EditFormParams& params) {
  const auto [x, y, fieldAttribute, activeAttribute, textAttribute, firstField, textCharacters,
              formTemplate] = params;
  if (!formTemplate) return kFormCancelled;
  const auto* bytes = reinterpret_cast<const uint8_t*>(formTemplate);
  FormLayout layout;
  // Measuring comes first because the window and frame need the inner size.
  MeasureFormTemplate(bytes, layout);
  OpenWindow(x, y, layout.innerWidth, layout.innerHeight);
  // Forms never carry a shadow in the editor; in the setup every box does.
  DrawFrame(x, y, layout.innerWidth, layout.innerHeight, 0, kFormFrameAttribute);
  DrawFormTemplate(*this, bytes, CellOffset(x + 1, y + 1), fieldAttribute, textAttribute, layout);

  uint16_t result;
  if (layout.fieldCount == 0) {
    // Nothing to edit: the box is a message that Enter accepts and Esc cancels.
    for (;;) {
      uint8_t character = ReadKey().character;
      if (character == kCharEnter || character == kCharEsc) {
        result = character == kCharEnter ? kFormAccepted : kFormCancelled;
        break;
      }
    }
  } else {
    Form form(*this, fields_, layout, fieldAttribute, activeAttribute, textCharacters);
    result = form.Run(firstField);
  }
  CloseWindow();
  return result;
}

}  // namespace ui
