// DOS file names against a host directory: which names the program may use, how they find host
// files whose case differs, and the 8.3 form the directory search reports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// A name the program hands to a file service must stay in the current directory: no path
// separator, no drive, not "." or "..", not empty.
bool IsPlainFileName(const std::string& name);

// The 11-byte directory form ("SONG    TRK") of a host name, upper case and blank padded, when
// the name fits 8.3 with characters DOS accepts; false otherwise.
bool ToDirectoryName(const std::string& hostName, std::array<char, 11>& out);

// ASCII case-insensitive equality: DOS names are upper case, host files often are not.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// Outcome of looking a DOS name up in a host directory.
struct NameLookup {
  bool directoryMissing = false;  // the directory itself does not exist (or is no directory)
  bool found = false;
  std::string hostName;  // the matching host file, or the name as given when not found
};

// Finds the host file that a DOS name means. An exact match wins; otherwise the first match
// ignoring case in byte order of host names, so the choice is the same every time.
NameLookup LookUpName(const std::string& directory, const std::string& name);

// The names in a host directory (no "." and ".."), sorted bytewise; empty when it cannot be read.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names);

}  // namespace pc
