#include "setup/batch_file.h"

#include "pc/dos_api/dos_calls.h"

namespace setup {

bool WriteBatchFile(pc::DosCaller& dos, const char* name, const std::string& text) {
  pc::DosResult created = pc::dos::Create(dos, name);
  if (created.carry) return false;

  pc::DosResult written = pc::dos::Write(dos, created.ax, text.data(), uint16_t(text.size()));
  bool ok = !written.carry;
  // A full disk answers with fewer bytes and no error; the file would be cut off.
  if (ok && written.ax != text.size()) {
    dos.Failure(pc::kDosWriteFault);
    ok = false;
  }

  pc::DosResult closed = pc::dos::Close(dos, created.ax);
  return ok && !closed.carry;
}

}  // namespace setup
