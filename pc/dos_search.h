// The FCB directory search (11h find first, 12h find next) over the host directory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

inline constexpr uint8_t kCurrentDrive = 3;  // C:, the drive an FCB with drive 0 means

class DosDirectorySearch {
 public:
  explicit DosDirectorySearch(std::string directory) : directory_(std::move(directory)) {}

  // `fcb`: the drive byte and 11 name bytes, "?" matching any byte. The transfer area receives
  // the drive byte and the 32-byte directory entry of each match. Matches are the regular host
  // files whose names fit 8.3, in the order of their 8.3 names.
  bool FindFirst(const uint8_t* fcb, uint8_t* transferArea);
  bool FindNext(uint8_t* transferArea);

 private:
  struct Match {
    std::array<char, 11> name;
    uint32_t size;
    uint16_t time;  // DOS packed time and date of the last change
    uint16_t date;
  };
  void Fill(const Match& match, uint8_t* transferArea) const;

  std::string directory_;
  std::vector<Match> matches_;
  size_t next_ = 0;
  uint8_t drive_ = kCurrentDrive;
};

}  // namespace pc
