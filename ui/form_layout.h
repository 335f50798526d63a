// The fields of a form template, as the form's box shows them. Internal to the toolkit.
#pragma once

#include <array>
#include <cstdint>

#include "ui/toolkit.h"

namespace ui {

struct FormField {
  uint16_t offset = 0;  // the field's first cell
  bool numeric = false;
  bool point = false;  // numeric with two hundredths digits behind a point
  int slot = 0;        // k-th field of its kind edits slot k
  int width = 0;       // text: cells; numeric: digits, hundredths included

  int Cells() const { return width + (point ? 1 : 0); }
};

struct FormLayout {
  int innerWidth = 0;
  int innerHeight = 0;
  // Reading order, both kinds merged: the template is walked top to bottom, left to right.
  std::array<FormField, 2 * kFieldSlots> fields{};
  int fieldCount = 0;
};

// Width and height of the template's box.
void MeasureFormTemplate(const uint8_t* formTemplate, FormLayout& layout);
// Writes the template's fixed text and blank fields from `interior` and records the fields.
void DrawFormTemplate(UiToolkit& ui, const uint8_t* formTemplate, uint16_t interior,
                      uint8_t fieldAttribute, uint8_t textAttribute, FormLayout& layout);

}  // namespace ui
