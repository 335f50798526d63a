// The guard every DOS request of the programs goes through: a failed request shows the DOS
// error text in a red box, and either comes back to the caller (errors the user can fix) or ends
// the program through its orderly shutdown (errors that mean the program's own state is broken).
#pragma once

#include <cstdint>
#include <functional>

#include "pc/dos_api/dos_api.h"

namespace ui {

class UiToolkit;

// The DOS error text for a code, each beginning with a blank.
const char* DosErrorText(uint16_t code);
// Missing files, drives not ready, write-protected disks...: the caller carries on.
bool IsRecoverableDosError(uint16_t code);

inline constexpr int kErrorBoxX = 10;
inline constexpr int kErrorBoxY = 21;
inline constexpr int kErrorBoxWidth = 60;
inline constexpr int kErrorBoxHeight = 3;
inline constexpr uint8_t kErrorBoxAttribute = 0x4F;
inline constexpr uint8_t kErrorBoxBlinkAttribute = 0xCF;
// The exit code when the shutdown hook returns although it must not.
inline constexpr uint8_t kGuardExitCode = 1;

class DosGuard : public pc::DosCaller {
 public:
  DosGuard(UiToolkit& ui, pc::DosCaller& services) : ui_(ui), services_(services) {}

  // DosCall: success comes back untouched; a recoverable failure comes back with carry set and
  // the code in ax after the box; a fatal one does not come back.
  pc::DosResult Call(const pc::DosRequest& request) override;
  // DosFailure: the error handling alone, for a failure the caller found itself.
  void Failure(uint16_t code) override;
  // The same box for a failure with `code` that the host knows more of than DOS can say: the
  // caller's `text` (beginning with a blank) stands in the place of the DOS error text.
  void HostFailure(uint16_t code, const char* text);

  void SetShutdown(std::function<void()> shutdown) { shutdown_ = std::move(shutdown); }
  pc::DosCaller& Services() { return services_; }

 private:
  // Shows the box for `code` with `text`; returns only for a recoverable code whose box could
  // be saved.
  void ShowError(uint16_t code, const char* text);
  [[noreturn]] void EndProgram();

  UiToolkit& ui_;
  pc::DosCaller& services_;
  std::function<void()> shutdown_;
  bool ending_ = false;  // the fatal path runs: a further fatal failure must not start it again
};

}  // namespace ui
