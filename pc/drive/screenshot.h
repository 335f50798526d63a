// The "png" dump: the display as the renderer draws it, written as a PNG file.
#pragma once

#include <string>

namespace pc {

class Machine;

// Copies the display under the machine lock and renders it outside. Blinking cells and the
// cursor are shown in their visible phase, so a screenshot does not depend on the moment.
// False with `error` set when the file cannot be written.
bool WriteScreenshot(Machine& machine, const std::string& path, std::string& error);

}  // namespace pc
