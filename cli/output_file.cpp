/*
 * Sends output either to a temporary that takes the target's place at Commit, or straight to a
 * device or pipe, where there is nothing to replace. Open picks the way, and the writes follow it
 * by asking whether the replacement is active. Write failures are not returned but kept in error_,
 * so a caller learns of them from Commit, and an output never committed is discarded by the
 * destructor.
 */
#include "cli/output_file.h"

#include <cstring>

#include "pc/os/console.h"

namespace cli {

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

// May run twice, from a failed Commit and then from the destructor, so each part is closed or
// abandoned only if still in use. Bytes a stream has already taken cannot be called back.
void OutputFile::Discard() {
  std::string ignored;
  if (stream_.IsOpen()) stream_.Close(ignored);
  if (replacement_.Active()) {
    replacement_.Abandon();
    pc::SetInterruptCleanup("");
  }
}

// Returns 0 when ready to write, 2 when the target is the input itself, 1 for other failures, or
// the interrupt's own status. The identity test comes first, before anything is opened or created.
int OutputFile::Open(const std::string& path, const pc::FileIdentity& input, std::string& error) {
  path_ = path;
  if (input.valid && pc::IdentityOf(path) == input) {
    error = "cannot write " + path + ": it is the soundtrack being read; nothing written";
    return 2;
  }
  // The kernel follows the links to say what is there: /dev/stdout into a pipe is a pipe even
  // though its last link names no file.
  switch (pc::KindOf(path)) {
    case pc::OutputKind::Directory:
      error = "cannot write " + path + ": it is a directory";
      return 1;
    case pc::OutputKind::Stream:
      // Nothing to replace: the bytes go where the device or pipe takes them.
      if (!stream_.Open(path, error)) {
        // Stopped while it waited for a reader of a FIFO.
        if (pc::InterruptRequested()) {
          error = std::string("stopped by ") + pc::InterruptSignalName() +
                  " while waiting for a reader of " + path + "; nothing written";
          return pc::InterruptExitStatus();
        }
        return 1;
      }
      return 0;
    case pc::OutputKind::Missing:
    case pc::OutputKind::Regular:
      break;
  }
  if (int failure = replacement_.Begin(path)) {
    error = "cannot write " + path + ": " + std::strerror(failure);
    return 1;
  }
  // Registered only once Begin has succeeded, when there is a temporary to name.
  pc::SetInterruptCleanup(replacement_.Temporary());
  return 0;
}

void OutputFile::Write(const void* data, size_t size) {
  if (!Ok()) return;
  std::string failure;
  bool written = replacement_.Active()
                     ? pc::WriteAll(replacement_.Descriptor(), data, size, failure)
                     : stream_.Write(data, size, failure);
  if (!written) error_ = failure;
}

// Does nothing on a target that cannot seek, and records no error for it.
void OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (!Ok() || !Seekable()) return;
  std::string failure;
  bool written = replacement_.Active()
                     ? pc::WriteAllAt(replacement_.Descriptor(), offset, data, size, failure)
                     : stream_.WriteAt(offset, data, size, failure);
  if (!written) error_ = failure;
}

// An earlier write failure skips both branches, so an incomplete temporary never replaces the
// target. A failed close counts as a failed write.
bool OutputFile::Commit(std::string& error) {
  if (Ok() && replacement_.Active()) {
    if (int failure = replacement_.Commit(true)) error_ = std::strerror(failure);
    pc::SetInterruptCleanup("");
  } else if (Ok() && stream_.IsOpen()) {
    std::string failure;
    if (!stream_.Close(failure)) error_ = failure;
  }
  if (!Ok()) {
    error = "cannot write " + path_ + ": " + error_;
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace cli
