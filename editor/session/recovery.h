// After the splash: a soundtrack that an earlier run left unsaved (it crashed, was killed, or
// ended without saving) is offered back, or kept as a file in the state directory. A journal
// that cannot be read is moved aside and the box says where; a later version's is left alone.
#pragma once

#include <string>
#include <vector>

namespace editor {

struct Editor;

void OfferRecovery(Editor& editor);

// A path as the recovery box shows it: the home directory as "~", broken into lines of at most
// `width` characters (after a '/' where one is near the end), its middle left out when it
// would take more than six.
std::vector<std::string> PathLines(const std::string& path, const std::string& home, size_t width);

}  // namespace editor
