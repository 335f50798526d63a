// After the splash: a soundtrack that an earlier run left unsaved (it crashed, was killed, or
// ended without saving) is offered back, or kept as a file in the state directory.
#pragma once

namespace editor {

struct Editor;

void OfferRecovery(Editor& editor);

}  // namespace editor
