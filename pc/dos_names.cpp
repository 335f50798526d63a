#include "pc/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

namespace {

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Characters a DOS directory entry may hold besides letters and digits. Host names with
// anything else (blanks, "+", UTF-8 bytes) have no DOS form and stay out of the search.
bool IsDosNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

bool ToDirectoryName(const std::string& hostName, std::array<char, 11>& out) {
  size_t dot = hostName.find('.');
  std::string base = hostName.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : hostName.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty())
    return false;  // "NAME." is not a host name DOS shows
  for (char c : base + extension) {
    if (!IsDosNameCharacter(c)) return false;  // also refuses a second dot
  }
  out.fill(' ');
  for (size_t i = 0; i < base.size(); ++i) out[i] = UpperAscii(base[i]);
  for (size_t i = 0; i < extension.size(); ++i) out[8 + i] = UpperAscii(extension[i]);
  return true;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(directory.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

NameLookup LookUpName(const std::string& directory, const std::string& name) {
  NameLookup lookup;
  lookup.hostName = name;
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    lookup.directoryMissing = true;
    return lookup;
  }
  std::string exact = directory + "/" + name;
  if (lstat(exact.c_str(), &info) == 0) {
    lookup.found = true;
    return lookup;
  }
  // An unreadable directory can still be searched by exact name, which was done above.
  std::vector<std::string> names;
  if (!ListDirectory(directory, names)) return lookup;
  for (const std::string& candidate : names) {
    if (SameNameIgnoringCase(candidate, name)) {
      lookup.found = true;
      lookup.hostName = candidate;
      return lookup;
    }
  }
  return lookup;
}

}  // namespace pc
