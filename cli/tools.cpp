/*
 * Runs the silent tools and gives the command-line tools a common way to fail: a line on stderr
 * and an exit status. A tool takes the steps in order: ParseOrExit, then StartOffline, which can
 * fetch the song itself through ReadSong, then CheckStopped once the run is over. Each step
 * returns -1 to go on, or a status with which the caller ends at once. Parsing has to come first
 * and ask for at least one file, because the helpers that read or name the song use
 * options.files[0] without looking whether it exists.
 */
#include "cli/tools.h"

#include <cstdio>

#include "cli/problem_detail.h"
#include "pc/os/console.h"

namespace cli {

bool IsToolName(const std::string& word) {
  return word == "info" || word == "play" || word == "export" || word == "render" ||
         word == "ports" || word == "midi-test";
}

int RunTool(const std::string& name, const std::vector<std::string>& arguments) {
  if (name == "info") return RunInfo(arguments);
  if (name == "export") return RunExport(arguments);
  // play, render, ports and midi-test pass IsToolName but end here as usage errors, so a caller
  // has to send those four elsewhere first.
  return UsageError(name, "no such command");
}

int Complain(const std::string& name, const std::string& message, int status) {
  std::fprintf(stderr, "notewright %s: %s\n", name.c_str(), message.c_str());
  return status;
}

int IllegalJump(const std::string& name, const ToolOptions& options,
                const ::song::SongHeader& header, uint16_t endEntry) {
  return Complain(name,
                  options.files[0] + ": " + std::string(player::kIllegalJumpText) + " (" +
                      IllegalJumpDetail(header, endEntry) + ")",
                  kExitRefused);
}

int IllegalJump(const std::string& name, const ToolOptions& options, const RunSummary& record) {
  return IllegalJump(name, options, record.header, record.endEntry);
}

int Refused(const std::string& name, const ToolOptions& options, const std::vector<uint8_t>& file,
            std::string error, int status) {
  // `error` is the function's own copy, so the detail can be appended in place; an empty detail
  // adds no empty brackets.
  std::string detail = RefusalDetail(file);
  if (!detail.empty()) error += " (" + detail + ")";
  return Complain(name, options.files[0] + ": " + error, status);
}

int Interrupted(const std::string& name) {
  return Complain(name,
                  std::string("stopped by ") + pc::InterruptSignalName() + "; nothing written",
                  pc::InterruptExitStatus());
}

int UsageError(const std::string& name, const std::string& message) {
  Complain(name, message, kExitUsage);
  std::fprintf(stderr, "Try 'notewright %s --help'.\n", name.c_str());
  return kExitUsage;
}

int ParseOrExit(const std::string& name, const std::vector<std::string>& arguments,
                unsigned accepted, int fileCount, ToolOptions& options) {
  std::string error;
  if (!ParseToolOptions(arguments, accepted, fileCount, options, error)) {
    return UsageError(name, error);
  }
  if (options.help) {
    std::fputs(HelpText(name), stdout);
    return kExitOk;
  }
  return -1;
}

int ReadSong(const std::string& name, const ToolOptions& options, std::vector<uint8_t>& file) {
  std::string error;
  if (!ReadHostFile(options.files[0], file, error)) return Complain(name, error, kExitRefused);
  return -1;
}

int StartOffline(const std::string& name, const ToolOptions& options, OfflineRun& run) {
  std::vector<uint8_t> file;
  // The test is >= 0 because -1 means go on; a plain truth test would take -1 for a failure.
  if (int status = ReadSong(name, options, file); status >= 0) return status;
  return StartOffline(name, options, file, run);
}

int StartOffline(const std::string& name, const ToolOptions& options,
                 const std::vector<uint8_t>& file, OfflineRun& run) {
  std::string error;
  int status = run.Start(file, options.run, error);
  // A usage error is about the options, not the song, so it gets the --help hint instead of the
  // file name and the refusal detail.
  if (status == kExitUsage) return UsageError(name, error);
  if (status != kExitOk) return Refused(name, options, file, error, status);
  return -1;
}

int CheckStopped(const std::string& name, const RunSummary& record) {
  if (record.end == RunEnd::Interrupted) return Interrupted(name);
  return -1;
}

}  // namespace cli
