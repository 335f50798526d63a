// Reading a form template: fixed text with colour escapes, "$" text fields, "#" numeric fields
// with an optional "^" decimal point.
#include "ui/form_layout.h"

namespace ui {
namespace {

constexpr uint8_t kTemplateEnd = 0xFF;

}  // namespace

void MeasureFormTemplate(const uint8_t* p, FormLayout& layout) {
  layout.innerWidth = 0;
  layout.innerHeight = 0;
  // The first line is stored padded to the box's width; escape pairs take no cell.
  for (const uint8_t* q = p; *q != 0; q += *q == '~' ? 2 : 1) ++layout.innerWidth;
  for (const uint8_t* q = p; *q != kTemplateEnd; ++q, ++layout.innerHeight) {
    while (*q != 0) q += *q == '~' ? 2 : 1;
  }
}

void DrawFormTemplate(UiToolkit& ui, const uint8_t* p, uint16_t interior, uint8_t fieldAttribute,
                      uint8_t textAttribute, FormLayout& layout) {
  layout.fieldCount = 0;
  int textFields = 0;
  int numericFields = 0;
  for (int line = 0; *p != kTemplateEnd; ++line, ++p) {
    uint16_t cell = uint16_t(interior + line * kRowBytes);
    uint8_t attribute = textAttribute;
    // The field a "$" or "#" run extends; only fixed text ends a run (an escape does not), and
    // a new line starts without one.
    FormField* run = nullptr;
    for (; *p != 0; ++p) {
      uint8_t byte = *p;
      if (byte == '~') {
        attribute = *++p;
        continue;
      }
      bool textCell = byte == '$';
      bool numericCell = byte == '#' || (byte == '^' && run && run->numeric);
      if (textCell || numericCell) {
        bool extends =
            run && run->numeric == numericCell && (numericCell || run->width < kFieldTextBytes);
        if (!extends) {
          int& kindCount = numericCell ? numericFields : textFields;
          run = nullptr;
          if (kindCount < kFieldSlots) {
            run = &layout.fields[layout.fieldCount++];
            *run = FormField{cell, numericCell, false, kindCount++, 0};
          }
        }
        if (run && byte == '^') {
          run->point = true;
        } else if (run) {
          ++run->width;
        }
        ui.PutCell(cell, byte == '^' ? '.' : ' ', fieldAttribute);
      } else {
        run = nullptr;
        ui.PutCell(cell, byte, attribute);
      }
      cell = uint16_t(cell + 2);
    }
  }
}

}  // namespace ui
