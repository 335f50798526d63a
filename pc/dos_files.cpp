#include "pc/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pc/dos_host_errors.h"
#include "pc/dos_names.h"
#include "pc/os/host_files.h"

namespace pc {

namespace {

DosResult Failure(uint16_t code) {
  DosResult result;
  result.carry = true;
  result.ax = code;
  return result;
}

DosResult Success(uint16_t ax) {
  DosResult result;
  result.ax = ax;
  return result;
}

}  // namespace

void RemoveDeadSaves(const std::string& directory) {
  RemoveDeadTemporaries(directory);
}

DosFileTable::~DosFileTable() {
  for (Slot& slot : slots_) {
    // A save's temporary file goes with its replacement.
    if (slot.used && !slot.replacement) close(slot.fd);
  }
}

int DosFileTable::FreeSlot() const {
  for (int i = kStandardHandles; i < kHandles; ++i) {
    if (!slots_[i].used) return i;
  }
  return -1;
}

DosFileTable::Slot* DosFileTable::Find(uint16_t handle) {
  if (handle < kStandardHandles || handle >= kHandles || !slots_[handle].used) return nullptr;
  return &slots_[handle];
}

int DosFileTable::OpenCount() const {
  int count = 0;
  for (const Slot& slot : slots_) count += slot.used ? 1 : 0;
  return count;
}

DosResult DosFileTable::Create(const char* name, uint16_t attributes) {
  if (!name || !IsPlainFileName(name)) return Failure(kDosPathNotFound);
  int handle = FreeSlot();
  if (handle < 0) return Failure(kDosTooManyOpenFiles);
  NameLookup lookup = LookUpName(directory_, name);
  if (lookup.directoryMissing) return Failure(kDosPathNotFound);
  std::string target = PathOf(lookup.hostName);
  struct stat old {};
  bool replacing = lookup.found && stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode))
    return Failure(DosErrorFromHost(EISDIR, HostErrorContext::CreateOrWrite));
  // The rename below would replace a file the user made read-only; DOS refuses that, and so
  // does the host for anyone who could not open it for writing.
  if (replacing && access(target.c_str(), W_OK) != 0)
    return Failure(DosErrorFromHost(errno, HostErrorContext::CreateOrWrite));

  // Through links, as the command-line tools write their outputs: the link stays and the file
  // it leads to is replaced. The temporary file's name starts with a dot, so the directory
  // search never lists it.
  auto replacement = std::make_unique<FileReplacement>();
  if (int failure = replacement->Begin(target))
    return Failure(DosErrorFromHost(failure, HostErrorContext::CreateOrWrite));
  // The replacement keeps the old file's permissions; attribute bit 0 makes it read-only.
  int fd = replacement->Descriptor();
  if (attributes & 0x01) {
    struct stat now {};
    if (fstat(fd, &now) == 0) fchmod(fd, now.st_mode & 07555);
  }
  Slot& slot = slots_[handle];
  slot = Slot{};
  slot.used = true;
  slot.fd = fd;
  slot.access = dos::Access::Write;
  slot.replacement = std::move(replacement);
  return Success(uint16_t(handle));
}

DosResult DosFileTable::Open(const char* name, uint8_t mode) {
  if (!name || !IsPlainFileName(name)) return Failure(kDosPathNotFound);
  uint8_t accessBits = mode & 0x07;
  if (accessBits > 2) return Failure(kDosInvalidAccessCode);
  auto access = dos::Access(accessBits);
  int handle = FreeSlot();
  if (handle < 0) return Failure(kDosTooManyOpenFiles);
  NameLookup lookup = LookUpName(directory_, name);
  if (lookup.directoryMissing) return Failure(kDosPathNotFound);
  if (!lookup.found) return Failure(kDosFileNotFound);
  int flags = access == dos::Access::Read    ? O_RDONLY
              : access == dos::Access::Write ? O_WRONLY
                                             : O_RDWR;
  // O_NONBLOCK: a FIFO in the directory must not hang the program in open.
  int fd = open(PathOf(lookup.hostName).c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    HostErrorContext context = access == dos::Access::Read ? HostErrorContext::OpenForReading
                                                           : HostErrorContext::CreateOrWrite;
    return Failure(DosErrorFromHost(errno, context));
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return Failure(kDosAccessDenied);  // DOS refuses to open a directory or a device this way
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Slot& slot = slots_[handle];
  slot = Slot{};
  slot.used = true;
  slot.fd = fd;
  slot.access = access;
  return Success(uint16_t(handle));
}

DosResult DosFileTable::Read(uint16_t handle, void* buffer, uint16_t count) {
  if (handle < kStandardHandles) return Success(0);  // the standard devices have no input here
  Slot* slot = Find(handle);
  if (!slot) return Failure(kDosInvalidHandle);
  if (slot->access == dos::Access::Write) return Failure(kDosAccessDenied);
  if (count == 0) return Success(0);
  if (!buffer) return Failure(kDosInvalidFunction);
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(slot->fd, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (done > 0) break;  // what arrived is the answer; the next read reports the error
      return Failure(kDosReadFault);
    }
    if (got == 0) break;  // end of file
    done += size_t(got);
  }
  return Success(uint16_t(done));
}

DosResult DosFileTable::Write(uint16_t handle, const void* buffer, uint16_t count) {
  if (handle < kStandardHandles) {
    // Standard output and error reach the host's; the auxiliary and printer devices swallow.
    if ((handle == 1 || handle == 2) && buffer && count > 0) {
      ssize_t ignored = write(handle, buffer, count);
      (void)ignored;
    }
    return Success(count);
  }
  Slot* slot = Find(handle);
  if (!slot) return Failure(kDosInvalidHandle);
  if (slot->access == dos::Access::Read) return Failure(kDosAccessDenied);
  if (count == 0) {
    // DOS: a write of no bytes cuts the file at the current position.
    off_t position = lseek(slot->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(slot->fd, position) != 0) {
      slot->failed = true;
      return Failure(DosErrorFromHost(errno, HostErrorContext::CreateOrWrite));
    }
    return Success(0);
  }
  if (!buffer) return Failure(kDosInvalidFunction);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t put = write(slot->fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      slot->failed = true;
      // A full disk is a short count without carry, as DOS reports it; so is a failure after
      // part of the data went out, since the count is the truth about what was written.
      if (put == 0 || done > 0 || IsDiskFull(errno)) break;
      return Failure(DosErrorFromHost(errno, HostErrorContext::CreateOrWrite));
    }
    done += size_t(put);
  }
  return Success(uint16_t(done));
}

DosResult DosFileTable::Close(uint16_t handle, bool verify) {
  if (handle < kStandardHandles) return Success(0);
  Slot* slot = Find(handle);
  if (!slot) return Failure(kDosInvalidHandle);
  Slot closing = std::move(*slot);
  *slot = Slot{};
  if (closing.replacement) {
    if (closing.failed) {
      // The short count or the failed write has told the caller already; the old file stays.
      closing.replacement->Abandon();
      return Success(0);
    }
    return closing.replacement->Commit(verify) != 0 ? Failure(kDosWriteFault) : Success(0);
  }
  bool wrote = closing.access != dos::Access::Read;
  bool synced = !(verify && wrote) || fsync(closing.fd) == 0;
  bool closed = close(closing.fd) == 0;
  return wrote && !(synced && closed) ? Failure(kDosWriteFault) : Success(0);
}

void DosFileTable::CloseAll(bool verify) {
  for (int handle = kStandardHandles; handle < kHandles; ++handle) {
    if (slots_[handle].used) Close(uint16_t(handle), verify);
  }
}

}  // namespace pc
