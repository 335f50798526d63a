#include <cstdio>

#include "cli/song_info.h"
#include "cli/tools.h"

namespace cli {
namespace {

// Info needs only the run's summary: the MPU-401's bytes make nothing.
class Discard : public pc::MidiByteSink {
 public:
  void Byte(uint8_t) override {}
};

}  // namespace

int RunInfo(const std::vector<std::string>& arguments) {
  ToolOptions options;
  if (int status = ParseOrExit("info", arguments, 0, 1, options); status >= 0) return status;
  // The length is that of one pass from entry 0, as the structure editor plays it.
  Discard nowhere;
  OfflineRun run(nowhere);
  if (int status = StartOffline("info", options, run); status >= 0) return status;
  while (run.Advance()) {
  }
  const RunSummary& record = run.Summary();
  if (int status = CheckStopped("info", record); status >= 0) return status;
  std::fputs(DescribeSong(record).c_str(), stdout);
  if (record.end == RunEnd::IllegalJump) return IllegalJump("info", options, record);
  return kExitOk;
}

}  // namespace cli
