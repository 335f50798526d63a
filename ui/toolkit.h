// The text-mode UI toolkit both programs share: windows with saved backgrounds, coloured text,
// the pick list, masked form fields, decimal numbers and the guarded DOS call. One object per
// program; everything it draws goes straight into the text page at B800.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "ui/dos_guard.h"

namespace ui {

enum class ToolkitVariant : uint8_t {
  Editor,  // no shadows, enhanced keyboard read, Esc ignored while editing a field
  Setup,   // shadows, standard keyboard read, Esc while editing accepts the form
};

// The shadow choice of DrawFrame. Only the setup draws shadows at all.
enum class Shadow : uint8_t { Drawn = 0, None = 1 };

inline constexpr int kScreenColumns = 80;
inline constexpr int kRowBytes = kScreenColumns * 2;

// Byte offset of the cell at column x, row y of the text page.
inline constexpr uint16_t CellOffset(int x, int y) {
  return uint16_t(y * kRowBytes + x * 2);
}
inline constexpr int OffsetColumn(uint16_t offset) {
  return (offset % kRowBytes) / 2;
}
inline constexpr int OffsetRow(uint16_t offset) {
  return offset / kRowBytes;
}

// Attributes the toolkit itself uses.
inline constexpr uint8_t kShadowAttribute = 0x08;
inline constexpr uint8_t kFormFrameAttribute = 0x0F;

// Character and scan codes the dialogs act on.
inline constexpr uint8_t kCharBackspace = 0x08;
inline constexpr uint8_t kCharEnter = 0x0D;
inline constexpr uint8_t kCharEsc = 0x1B;
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;
inline constexpr uint8_t kScanDel = 0x53;

// An extended key (character 0, or 0xE0 for the grey keys of the enhanced read) with this scan.
inline bool IsExtendedKey(const pc::BiosKey& key, uint8_t scan) {
  return (key.character == 0 || key.character == 0xE0) && key.scan == scan;
}

inline constexpr int kMaxWindows = 15;

struct WindowEntry {
  uint8_t width = 0;    // W in cells, frame plus shadow column
  uint8_t height = 0;   // H in rows, frame plus shadow row
  uint16_t offset = 0;  // top-left cell
  pc::Segment saveArea = 0;
  // False when no save area could be had: the entry keeps the stack balanced, and closing it
  // restores nothing.
  bool saved = false;
};

struct WindowStack {
  // One entry beyond the 15 the dialogs may use, kept for the DOS error box, so that an error
  // while 15 boxes are open still saves and restores its own background.
  std::array<WindowEntry, kMaxWindows + 1> entries{};
  int depth = 0;
};

// What OpenWindow achieved: an entry pushed (not when the stack was full), its background saved
// or the code of the refused save area.
struct WindowOpening {
  bool pushed = false;
  bool saved = false;
  uint16_t errorCode = 0;
};

inline constexpr int kFieldSlots = 32;
inline constexpr int kFieldTextBytes = 64;

struct NumericSlot {
  uint32_t value = 0;
  uint8_t hundredths = 0;
};

struct FieldTable {
  std::array<std::array<uint8_t, kFieldTextBytes>, kFieldSlots> text{};
  std::array<NumericSlot, kFieldSlots> numeric{};
};

// The form's scratch line of (character, attribute) pairs that FormatNumber can write to.
struct CellBuffer {
  std::array<uint8_t, kFieldTextBytes * 2> cells{};
};

inline constexpr uint8_t kPickCancelled = 0xFF;
inline constexpr uint16_t kFormAccepted = 0;
inline constexpr uint16_t kFormCancelled = 0xFFFF;
// EditForm's text character set: the built-in one of the program's variant.
inline constexpr const char* kStandardCharacters = nullptr;

// What PickList is told: the box's top-left corner, the attributes of the list (frame and
// padding), of the items' text and of the bar, the most rows shown at once, the items (each
// zero-terminated, "~" and an attribute switch colour, the list ends with 0xFF) and where the
// bar and the first shown item start.
struct PickListParams {
  int x = 0;
  int y = 0;
  uint8_t listAttribute = 0;
  uint8_t itemAttribute = 0;
  uint8_t barAttribute = 0;
  int maxRows = 1;
  const char* items = nullptr;
  int initialBarRow = 0;
  int initialFirstItem = 0;
  // A letter moves the bar to the next item whose name starts with it (case aside, after any
  // leading blanks and number), wrapping round at the end. Off, letters mean nothing here.
  bool findByLetter = false;
};

// What EditForm is told: the box's top-left corner, the attributes of the fields, of the field
// being edited and of the template's text, the field the cursor starts in, the accepted text
// characters (kStandardCharacters or a list ended by 0xFF) and the form's template.
struct EditFormParams {
  int x = 0;
  int y = 0;
  uint8_t fieldAttribute = 0;
  uint8_t activeAttribute = 0;
  uint8_t textAttribute = 0;
  int firstField = 0;
  const char* textCharacters = kStandardCharacters;
  const char* formTemplate = nullptr;
};

// What the toolkit works with: the text page in memory, the video BIOS's cursor, the main
// flow's key and display waits, and the DOS services its guard issues requests to.
struct ToolkitParts {
  pc::Memory& memory;
  pc::VideoBios& video;
  pc::MainFlowWaits& waits;
  pc::DosCaller& dos;
};

class UiToolkit {
 public:
  UiToolkit(ToolkitParts parts, ToolkitVariant variant);
  // The parts of `machine`, with its own DOS services unless `services` are given.
  UiToolkit(pc::Machine& machine, ToolkitVariant variant, pc::DosCaller* services = nullptr)
      : UiToolkit(ToolkitParts{machine.memory, machine.video, machine,
                               services ? *services : machine.dos},
                  variant) {}
  UiToolkit(const UiToolkit&) = delete;
  UiToolkit& operator=(const UiToolkit&) = delete;

  ToolkitVariant Variant() const { return variant_; }

  // --- Windows and text.
  void OpenWindow(int x, int y, int innerWidth, int innerHeight);
  void CloseWindow();
  void DrawFrame(int x, int y, int innerWidth, int innerHeight, int frameStyle, uint8_t attribute,
                 Shadow shadow = Shadow::Drawn);
  // A zero-terminated text with "~" attribute escapes and carriage returns, at PrintOrigin.
  void PrintText(const char* text, uint8_t attribute);
  uint16_t PrintOrigin() const { return printOrigin_; }
  void SetPrintOrigin(uint16_t offset) { printOrigin_ = offset; }
  const WindowStack& Windows() const { return windows_; }

  // One cell of the text page.
  void PutCell(uint16_t offset, uint8_t character, uint8_t attribute);
  void PutAttribute(uint16_t offset, uint8_t attribute);
  uint8_t CharacterAt(uint16_t offset) const;
  uint8_t AttributeAt(uint16_t offset) const;

  // --- BIOS services.
  void HideCursor();
  void ShowBlockCursor();
  void SetCursorPos(int row, int column);
  pc::BiosKey ReadKey();
  void WaitRetrace();

  // --- Pick list: the chosen index, or kPickCancelled.
  uint8_t PickList(const PickListParams& list);

  // --- Form fields.
  void ClearFields();
  void SetFieldText(int slot, const char* text);
  void GetFieldText(int slot, uint8_t* destination) const;  // up to 64 bytes, no terminator
  void SetFieldValue(int slot, uint32_t value, uint8_t hundredths);
  NumericSlot GetFieldValue(int slot) const;
  const FieldTable& Fields() const { return fields_; }
  // kFormAccepted or kFormCancelled.
  uint16_t EditForm(const EditFormParams& form);
  bool TextCharacterAccepted(uint8_t character, const char* textCharacters) const;

  // --- Numbers: right-aligned decimal digits, to the screen or to a cell buffer.
  void FormatNumber(uint32_t value, uint8_t hundredths, int width, bool withDecimals,
                    uint8_t attribute, uint16_t screenOffset);
  static void FormatNumber(uint32_t value, uint8_t hundredths, int width, bool withDecimals,
                           uint8_t attribute, CellBuffer& buffer);

  // --- The guarded DOS call.
  pc::DosResult DosCall(const pc::DosRequest& request) { return guard_.Call(request); }
  void DosFailure(uint16_t code) { guard_.Failure(code); }
  DosGuard& Guard() { return guard_; }
  // The program's orderly end, reached from the fatal error box; it must not return.
  void SetShutdown(std::function<void()> shutdown) { guard_.SetShutdown(std::move(shutdown)); }

 private:
  friend class DosGuard;

  // Windows whose save area comes through `via`: the guard for every box but its own.
  WindowOpening OpenWindowVia(pc::DosCaller& via, int maxDepth, int x, int y, int innerWidth,
                              int innerHeight);
  // Returns the failure of releasing the save area, if any.
  pc::DosResult CloseWindowVia(pc::DosCaller& via);

  pc::Memory& memory_;
  pc::VideoBios& video_;
  pc::MainFlowWaits& waits_;
  ToolkitVariant variant_;
  WindowStack windows_;
  uint16_t printOrigin_ = 0;
  FieldTable fields_;
  DosGuard guard_;
};

// Writes the digits of `value` (and its hundredths) into `width` (+1 with decimals) cells of
// (character, attribute) pairs; cells the integer part cannot show beyond ten are left alone.
void FormatNumberCells(uint32_t value, uint8_t hundredths, int width, bool withDecimals,
                       uint8_t attribute, uint8_t* cells);

}  // namespace ui
