#include "editor/timer/interrupt_chores.h"

#include "editor/editor.h"
#include "editor/pattern/note_preview.h"

namespace editor {

void EveryInterrupt(void* context) {
  Editor& editor = *static_cast<Editor*>(context);
  editor.messages.Interrupt();
  ReleasePreviewAtKeyUp(editor);
}

}  // namespace editor
