// Soundtrack files as the tests build them from the file layout alone: the 12288-byte header
// with its fields at their offsets, then each pattern's run-length code written out by hand.
// Nothing here comes from the program's own writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace editor::testing {

struct TrackBytes {
  std::string header = std::string(12288, '\0');
  std::vector<std::string> patterns;  // each pattern's code, as stored

  void Put(int offset, const std::string& bytes) { header.replace(offset, bytes.size(), bytes); }
  void Put8(int offset, int value) { header[offset] = char(value); }
  void Put16(int offset, int value) {
    header[offset] = char(value & 0xFF);
    header[offset + 1] = char(value >> 8);
  }
  // A text field of `size` bytes, blank-padded.
  void PutText(int offset, int size, const std::string& text) {
    std::string padded = text;
    padded.resize(size, ' ');
    Put(offset, padded);
  }
  void PutDate(int year, int month, int day) {
    Put16(0x4F, year);
    Put8(0x51, month);
    Put8(0x52, day);
  }
  void AddPattern(const std::string& code) {
    patterns.push_back(code);
    Put8(0x0E, int(patterns.size()));
  }
  std::string Bytes() const {
    std::string file = header;
    for (const std::string& code : patterns) file += code;
    return file;
  }
};

// The empty soundtrack of a program just started: no pattern, the structure one Stop entry,
// every pattern named "Pattern NN" and every track at instrument 0, velocity 104, pan 64, no
// reverb or chorus send; the saved modes and the reserved bytes zero.
inline TrackBytes FreshSoundtrack(int year, int month, int day) {
  TrackBytes t;
  t.Put(0, "TRK01/AQ.MR.");
  t.PutText(0x0F, 32, "Untitled");
  t.PutText(0x2F, 32, "Unknown");
  t.PutDate(year, month, day);
  for (int p = 0; p < 64; ++p) {
    char name[17];
    std::snprintf(name, sizeof name, "Pattern %02X      ", p);
    t.Put(0x53 + 16 * p, name);
  }
  t.Put8(0x453, 0xFF);
  for (int i = 0; i < 2048; ++i) {
    t.Put8(0x0D53 + i, 104);
    t.Put8(0x1553 + i, 64);
  }
  return t;
}

// A run of n equal bytes b (4..256, b not 0xEA) in the file's code.
inline std::string Run(int b, int n) {
  return std::string{char(0xEA), char(b), char(n - 1)};
}

// `n` zero bytes as the writer codes them: runs of 256 and a remainder.
inline std::string Zeros(int n) {
  std::string code;
  for (; n >= 256; n -= 256) code += Run(0, 256);
  if (n >= 4) {
    code += Run(0, n);
  } else {
    code += std::string(size_t(n), '\0');
  }
  return code;
}

// A pattern block (6144 bytes) in the file's code: runs of four or more zeros as runs, every other
// byte as it stands. The blocks the tests build hold no byte 0xEA.
inline std::string PatternCode(const std::vector<uint8_t>& block) {
  std::string code;
  for (size_t i = 0; i < block.size();) {
    size_t n = 0;
    while (i + n < block.size() && block[i + n] == 0 && n < 256) ++n;
    if (n >= 4) {
      code += Run(0, int(n));
      i += n;
    } else {
      code += char(block[i++]);
    }
  }
  return code;
}

struct LocalDate {
  int year, month, day;
};
inline LocalDate Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace editor::testing
