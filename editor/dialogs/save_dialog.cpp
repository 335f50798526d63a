#include "editor/dialogs/save_dialog.h"

#include <array>
#include <string>

#include "editor/editor.h"
#include "pc/dos_names.h"
#include "song/soundtrack_file.h"

namespace editor {
namespace {

constexpr int kFormX = 18, kFormY = 23;
constexpr uint8_t kFieldAttribute = 0x0F, kActiveAttribute = 0x1E, kTextAttribute = 0x07;
constexpr int kNameSlot = 0, kTitleSlot = 1, kComposerSlot = 2;

// Seven lines of 48 columns: the file name's eight cells, the title's and composer's 32.
constexpr char kSaveForm[] =
    "                                                \0"
    " Filename    [$$$$$$$$.TRK]                     \0"
    "                                                \0"
    " Music title [$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$] \0"
    "                                                \0"
    " Composer    [$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$] \0"
    "                                                \0"
    "\xFF";

// A slot's prefill: `count` bytes of the soundtrack and the terminator SetFieldText wants.
std::string Prefill(const char* bytes, int count) {
  return std::string(bytes, size_t(count));
}

// DOS accepts a base name of letters, digits and a few signs, with no blank inside; the form
// lets through anything its character set holds. A name DOS would not take never reaches
// the create request, where the host could make a file that no file list shows again.
bool IsSavableBase(std::string_view base) {
  size_t end = base.find_last_not_of(' ');
  if (end == std::string_view::npos) return false;
  std::string name(base.substr(0, end + 1));
  std::array<char, 11> entry{};
  return pc::ToDirectoryName(name + ".TRK", entry);
}

}  // namespace

void SaveDialog(Editor& editor) {
  ui::UiToolkit& ui = editor.toolkit;
  song::Soundtrack& soundtrack = editor.soundtrack;
  editor.player.Stop();

  ui.ClearFields();
  std::string_view base = soundtrack.fileName.Base();
  ui.SetFieldText(kNameSlot, Prefill(base.data(), int(base.size())).c_str());
  ui.SetFieldText(kTitleSlot, Prefill(reinterpret_cast<const char*>(soundtrack.header.title()),
                                      song::header::kTitleSize)
                                  .c_str());
  ui.SetFieldText(kComposerSlot,
                  Prefill(reinterpret_cast<const char*>(soundtrack.header.composer()),
                          song::header::kComposerSize)
                      .c_str());
  ui::EditFormParams form;
  form.x = kFormX;
  form.y = kFormY;
  form.fieldAttribute = kFieldAttribute;
  form.activeAttribute = kActiveAttribute;
  form.textAttribute = kTextAttribute;
  form.formTemplate = kSaveForm;
  if (ui.EditForm(form) != ui::kFormAccepted) return;

  std::array<uint8_t, ui::kFieldTextBytes> name{}, title{}, composer{};
  ui.GetFieldText(kNameSlot, name.data());
  ui.GetFieldText(kTitleSlot, title.data());
  ui.GetFieldText(kComposerSlot, composer.data());
  soundtrack.fileName.SetBase(
      std::string_view(reinterpret_cast<const char*>(name.data()), song::FileName::kBaseSize));
  editor.edits.BeginAction(EditAction::TitleAndComposer);
  editor.edits.SetTitle(title.data());
  editor.edits.SetComposer(composer.data());
  editor.edits.EndAction();

  if (!IsSavableBase(soundtrack.fileName.Base())) {
    ui.DosFailure(pc::kDosPathNotFound);  // as DOS answers a create with such a name
    return;
  }
  song::DosStatus saved =
      song::SaveSoundtrack(soundtrack, editor.machine.memory, ui.Guard(), editor.midiMode,
                           [&editor] { editor.player.muted.fill(0); });
  // The journal starts afresh from the saved soundtrack: nothing of it is unsaved now.
  if (!saved.failed) editor.edits.SongSaved();
}

}  // namespace editor
