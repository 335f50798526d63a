// Writing the launcher batch file through the guarded DOS calls.
#pragma once

#include <string>

#include "pc/dos.h"

namespace setup {

// Creates `name` with normal attributes, writes `text` and closes it. A failure has shown the
// guard's box already and returns false: a failed create writes nothing, a failed or short
// write still closes the file, and in either case the old file of that name stays as it was.
bool WriteBatchFile(pc::DosCaller& dos, const char* name, const std::string& text);

}  // namespace setup
