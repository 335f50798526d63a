/*
 * Answers DOS directory searches made through file control blocks from a host directory. FindFirst
 * takes a snapshot of all matching files, sorted by their 11-byte names, and FindNext hands out
 * one entry per call from it, so files created or deleted in between do not disturb a running
 * search. FindFirst has to come first, since it sets the drive, the matches and the position that
 * later calls use.
 */
#include "pc/dos_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "pc/dos_names.h"

namespace pc {

namespace {

constexpr int kEntryAttribute = 0x0B;
constexpr int kEntryTime = 0x16;
constexpr int kEntryDate = 0x18;
constexpr int kEntrySize = 0x1C;
constexpr int kEntryBytes = 32;
constexpr uint8_t kArchiveAttribute = 0x20;  // what DOS shows for an ordinary file

bool Matches(const uint8_t* pattern, const std::array<char, 11>& name) {
  for (int i = 0; i < 11; ++i) {
    uint8_t wanted = pattern[i];
    if (wanted == '?') continue;
    if (wanted >= 'a' && wanted <= 'z') wanted = uint8_t(wanted - 'a' + 'A');
    if (wanted != uint8_t(name[i])) return false;
  }
  return true;
}

void PackTime(time_t modified, uint16_t& time, uint16_t& date) {
  std::tm local{};
  localtime_r(&modified, &local);
  if (local.tm_year < 80) {  // DOS dates begin in 1980
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  // Seconds are stored halved to fit five bits. 14:30:20 on 10 March 1995 packs to time 0x73CA and
  // date 0x1E6A, with 15 as the year.
  time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  date = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

}  // namespace

bool DosDirectorySearch::FindFirst(const uint8_t* fcb, uint8_t* transferArea) {
  matches_.clear();
  next_ = 0;
  if (!fcb || !transferArea) return false;
  drive_ = fcb[0] == 0 ? kCurrentDrive : fcb[0];
  std::vector<std::string> names;
  ListDirectory(directory_, names);  // byte order: of host names differing only in case, the
                                     // upper-case one comes first, the one an open would pick
  for (const std::string& hostName : names) {
    Match match{};
    if (!ToDirectoryName(hostName, match.name) || !Matches(fcb + 1, match.name)) continue;
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is listed, while directories and
    // dangling links are left out.
    if (stat((directory_ + "/" + hostName).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    // This must run before the sort below: the first host name in byte order has to win, and
    // sorting by DOS name would lose that order.
    bool seen = std::any_of(matches_.begin(), matches_.end(),
                            [&](const Match& other) { return other.name == match.name; });
    if (seen) continue;
    // The entry has 32 bits for the size, so a larger file shows the maximum rather than a wrapped
    // value.
    match.size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(info.st_size);
    PackTime(info.st_mtime, match.time, match.date);
    matches_.push_back(match);
  }
  std::sort(matches_.begin(), matches_.end(),
            [](const Match& a, const Match& b) { return a.name < b.name; });
  return FindNext(transferArea);
}

bool DosDirectorySearch::FindNext(uint8_t* transferArea) {
  if (!transferArea || next_ >= matches_.size()) return false;
  Fill(matches_[next_++], transferArea);
  return true;
}

// Writes 33 bytes, the drive and a 32-byte entry, so the transfer area must hold that many.
void DosDirectorySearch::Fill(const Match& match, uint8_t* transferArea) const {
  transferArea[0] = drive_;
  uint8_t* entry = transferArea + 1;
  std::memset(entry, 0, kEntryBytes);
  std::memcpy(entry, match.name.data(), match.name.size());
  entry[kEntryAttribute] = kArchiveAttribute;
  Put16(entry + kEntryTime, match.time);
  Put16(entry + kEntryDate, match.date);
  Put16(entry + kEntrySize, uint16_t(match.size));
  Put16(entry + kEntrySize + 2, uint16_t(match.size >> 16));
}

}  // namespace pc
