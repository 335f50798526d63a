// The command line of the sub-commands: which options each takes, their values, and the
// usage errors (exit status 2).
#pragma once

#include <string>
#include <vector>

#include "cli/offline_run.h"

namespace cli {

// Options a sub-command accepts, besides --help.
enum OptionSet : unsigned {
  kPlaybackOptions = 1u << 0,   // --from --pattern --loops --max-seconds --gm --gs
  kRawOption = 1u << 1,         // --raw
  kRateOption = 1u << 2,        // --rate
  kExactOption = 1u << 3,       // --exact
  kLoudnessOptions = 1u << 4,   // --gain --normalize
  kJobsOption = 1u << 5,        // --jobs
  kGmFromMt32Option = 1u << 6,  // --gm-from-mt32
  kClockOption = 1u << 7,       // --clock
};

struct ToolOptions {
  bool help = false;
  std::vector<std::string> files;  // the positional arguments
  RunRequest run;
  bool raw = false;
  bool exact = false;
  int rateHz = 48000;
  // The render's loudness: a fixed gain, or a gain that brings the peak to a level.
  double gainDb = 0;
  bool normalize = false;
  double peakDbfs = -1;
  int jobs = 0;  // threads for the voices; 0: one per core
  bool gmFromMt32 = false;
  bool clock = false;  // MIDI clock and transport out
};

// False with a message for the user when the command line is malformed; `files` must then
// hold exactly `fileCount` names.
bool ParseToolOptions(const std::vector<std::string>& arguments, unsigned accepted, int fileCount,
                      ToolOptions& options, std::string& error);

// "12" or "0x0C"; false for anything else or a value outside [low, high].
bool ParseInteger(const std::string& text, long low, long high, long& value);

}  // namespace cli
