/*
 * Turns a sub-command's words into a ToolOptions, or into one error message for the user.
 * ParseToolOptions walks the words once: it sorts files from options, settles where an option's
 * value comes from, then checks and stores that value through the number parsers. The `accepted`
 * bits gate each option except help, so a word valid for one sub-command is unknown to another.
 * Rules that span several options, and the file count, wait until the walk is over, so the order
 * of the words does not matter to them.
 */
#include "cli/tool_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace cli {
namespace {

// The empty text is refused up front because strtod would convert nothing, leave `end` on the
// terminator and pass for 0. errno is cleared first since strtod sets it on overflow ("1e999") but
// does not reset it. "inf" and "nan" convert without an error, hence the isfinite test.
bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  seconds = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(seconds) && seconds >= 0 &&
         seconds <= double(kLongestRunNs) / 1e9;
}

// A level in decibels from `low` to `high`, as "-3" or "1.5".
bool ParseDecibels(const std::string& text, double low, double high, double& decibels) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  decibels = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(decibels) && decibels >= low &&
         decibels <= high;
}

// The usage messages below spell these bounds out as text, so a change here needs the same change
// there.
constexpr double kMostGainDb = 60;
constexpr double kLowestPeakDbfs = -60;

}  // namespace

// The base is picked by hand rather than left to strtol, so "010" is 10 and not octal 8, while
// "0x1F" is 31. `value` is written even when the result is false.
bool ParseInteger(const std::string& text, long low, long high, long& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  int base = 10;
  std::string digits = text;
  // A bare "0x" is too short for this branch: it is read in base 10, stops at the "x" and is
  // refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text.substr(2);
  }
  char* end = nullptr;
  errno = 0;
  value = std::strtol(digits.c_str(), &end, base);
  return errno == 0 && !digits.empty() && *end == '\0' && value >= low && value <= high;
}

// Expects `options` fresh, as file names are appended to it. On false it may be partly filled, and
// only `error` is meant for use.
bool ParseToolOptions(const std::vector<std::string>& arguments, unsigned accepted, int fileCount,
                      ToolOptions& options, std::string& error) {
  bool fromGiven = false;
  bool gmGiven = false;
  bool gainGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    // A lone "-" counts as a file name, being shorter than two characters.
    if (argument.size() < 2 || argument[0] != '-' || argument == "--") {
      if (argument == "--") {
        // After "--" every word is a file, even one that starts with a dash.
        for (++i; i < arguments.size(); ++i) options.files.push_back(arguments[i]);
        break;
      }
      options.files.push_back(argument);
      continue;
    }
    std::string name = argument;
    std::string value;
    bool inlineValue = false;
    // Only the first "=" splits, so a value may hold others.
    if (size_t equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      inlineValue = true;
    }
    const bool playback = (accepted & kPlaybackOptions) != 0;
    const bool loudness = (accepted & kLoudnessOptions) != 0;
    // Options that must have a value, inline or as the next word. One added here also needs its
    // branch in the chain below.
    const bool valued = (playback && (name == "--from" || name == "--pattern" ||
                                      name == "--loops" || name == "--max-seconds")) ||
                        ((accepted & kRateOption) && name == "--rate") ||
                        (loudness && name == "--gain") ||
                        ((accepted & kJobsOption) && name == "--jobs");
    // --normalize's level may be left out: the next word is its level only when it is one.
    double level = 0;
    const bool optionalValue = loudness && name == "--normalize";
    // "--normalize -3 a b" takes -3 as the level, while "--normalize a b" leaves "a" as a file.
    // `level` only serves this test; the branch below parses the text again into the options.
    if (optionalValue && !inlineValue && i + 1 < arguments.size() &&
        ParseDecibels(arguments[i + 1], kLowestPeakDbfs, 0, level)) {
      value = arguments[++i];
      inlineValue = true;
    }
    if (valued && !inlineValue) {
      if (i + 1 >= arguments.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like, which lets "--gain -6" work despite the
      // dash.
      value = arguments[++i];
    } else if (!valued && !optionalValue && inlineValue) {
      error = "option " + name + " takes no value";
      return false;
    }

    long number = 0;
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (playback && name == "--from") {
      if (!ParseInteger(value, 0, 127, number)) {
        error = "--from wants an entry number 0 to 127 (or 0x00 to 0x7F), not \"" + value + "\"";
        return false;
      }
      options.run.start.entry = uint16_t(number);
      fromGiven = true;
    } else if (playback && name == "--pattern") {
      if (!ParseInteger(value, 0, 63, number)) {
        error = "--pattern wants a pattern number 0 to 63 (or 0x00 to 0x3F), not \"" + value + "\"";
        return false;
      }
      options.run.start.pattern = int(number);
    } else if (playback && name == "--loops") {
      if (!ParseInteger(value, 1, 1000000, number)) {
        error = "--loops wants a count of 1 or more, not \"" + value + "\"";
        return false;
      }
      options.run.limits.loops = int(number);
    } else if (playback && name == "--max-seconds") {
      double seconds = 0;
      if (!ParseSeconds(value, seconds)) {
        error = "--max-seconds wants a number of seconds (0 to 86400), not \"" + value + "\"";
        return false;
      }
      // Seconds become whole nanoseconds, rounded to the nearest: "1.5" gives 1500000000.
      options.run.limits.maxNs = int64_t(std::llround(seconds * 1e9));
    } else if (playback && (name == "--gm" || name == "--gs")) {
      GmChoice choice = name == "--gm" ? GmChoice::Gm : GmChoice::Gs;
      // Repeating the same choice is harmless; only a different second one is an error.
      if (gmGiven && options.run.gm != choice) {
        error = "--gm and --gs exclude each other";
        return false;
      }
      options.run.gm = choice;
      gmGiven = true;
    } else if ((accepted & kRawOption) && name == "--raw") {
      options.raw = true;
    } else if ((accepted & kExactOption) && name == "--exact") {
      options.exact = true;
    } else if ((accepted & kRateOption) && name == "--rate") {
      if (!ParseInteger(value, 8000, 96000, number)) {
        error = "--rate wants a sample rate of 8000 to 96000 Hz, not \"" + value + "\"";
        return false;
      }
      options.rateHz = int(number);
    } else if (loudness && name == "--gain") {
      if (!ParseDecibels(value, -kMostGainDb, kMostGainDb, options.gainDb)) {
        error = "--gain wants decibels from -60 to 60, not \"" + value + "\"";
        return false;
      }
      gainGiven = true;
    } else if (optionalValue) {
      options.normalize = true;
      // Without a level, peakDbfs keeps its default of -1.
      if (inlineValue && !ParseDecibels(value, kLowestPeakDbfs, 0, options.peakDbfs)) {
        error = "--normalize wants a peak level from -60 to 0 dBFS, not \"" + value + "\"";
        return false;
      }
    } else if ((accepted & kJobsOption) && name == "--jobs") {
      if (!ParseInteger(value, 1, 256, number)) {
        error = "--jobs wants a count of threads, 1 to 256, not \"" + value + "\"";
        return false;
      }
      options.jobs = int(number);
    } else if ((accepted & kClockOption) && name == "--clock") {
      options.clock = true;
    } else if ((accepted & kGmFromMt32Option) && name == "--gm-from-mt32") {
      options.gmFromMt32 = true;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  // Help skips the checks below, so it needs no files, but a malformed option anywhere on the line
  // has already been reported instead.
  if (options.help) return true;
  // A flag is needed because "--gain 0" leaves gainDb equal to its default.
  if (options.normalize && gainGiven) {
    error = "--gain and --normalize exclude each other";
    return false;
  }
  // Entry 0 is a valid --from value, so the entry alone could not tell whether the option was
  // given.
  if (fromGiven && options.run.start.pattern >= 0) {
    error = "--from and --pattern exclude each other";
    return false;
  }
  if (int(options.files.size()) != fileCount) {
    error =
        fileCount == 1 ? "wants one soundtrack file" : "wants a soundtrack file and an output file";
    return false;
  }
  return true;
}

}  // namespace cli
