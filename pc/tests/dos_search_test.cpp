// The FCB directory search of the load dialog: wildcards, 8.3 names only, name order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "pc/tests/test_support.h"

namespace pc::test {
namespace {

// The defaulted comparison covers name and size, which lets a test compare whole result lists,
// order included.
struct Found {
  std::string name;  // the 11-byte directory form
  uint32_t size;
  friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print entries
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << '"' << found.name << "\" " << found.size;
}

// Collects what a program would see: it sets the transfer area, sends FindFirst, then repeats
// FindNext with the same FCB until AL is no longer 0. Each answer overwrites the area, so an entry
// is copied out before the next call.
std::vector<Found> Search(DosServices& dos, const char* pattern) {
  uint8_t area[64] = {};
  uint8_t fcb[37] = {};
  // Byte 0 stays 0, the default drive, and the name field follows. Exactly 11 bytes are copied
  // without a length check, so a pattern must be blank-padded to the full 8 + 3.
  std::memcpy(fcb + 1, pattern, 11);
  DosRequest setArea;
  setArea.function = pc::DosFunction::SetTransferArea;
  setArea.buffer = area;
  dos.Call(setArea);
  std::vector<Found> found;
  DosRequest request;
  request.function = pc::DosFunction::FindFirstFcb;
  request.buffer = fcb;
  for (DosResult result = dos.Call(request); (result.ax & 0xFF) == 0; result = dos.Call(request)) {
    EXPECT_FALSE(result.carry);
    EXPECT_EQ(area[0], 3);  // the current drive, C:
    // The size is stored low byte first: 70000 is 0x00011170, so the bytes are 70 11 01 00. The
    // top byte is widened before its shift to keep it out of an int's sign bit.
    uint32_t size = area[0x1D] | area[0x1E] << 8 | area[0x1F] << 16 | uint32_t(area[0x20]) << 24;
    found.push_back({std::string(reinterpret_cast<char*>(area + 1), 11), size});
    request.function = pc::DosFunction::FindNextFcb;
    // Ends a search that would never report its end, so that it fails the comparison and does not
    // hang the test.
    if (found.size() > 100) break;
  }
  return found;
}

TEST(DosSearchTest, ListsEightThreeNamesOfRegularFilesInNameOrder) {
  ScratchDirectory scratch;
  WriteHostFile(scratch / "zeta.trk", "12345");
  WriteHostFile(scratch / "Alpha.TRK", std::string(70000, 'a'));  // size needs all 32 bits' bytes
  WriteHostFile(scratch / "b.trk", "");  // host byte order puts it after "C.TRK"
  WriteHostFile(scratch / "C.TRK", "c");
  WriteHostFile(scratch / "LONGNAME1.TRK", "too long a base");
  WriteHostFile(scratch / "my song.trk", "blank in the name");
  WriteHostFile(scratch / "SONG.TRKX", "extension too long");
  WriteHostFile(scratch / "a.b.trk", "two dots");
  WriteHostFile(scratch / "NOTES.TXT", "other extension");
  WriteHostFile(scratch / ".hidden.trk", "no base");
  // Its name fits the pattern, so only its being a directory keeps it out of the list.
  std::filesystem::create_directory(scratch / "DIR.TRK");
  Machine machine(ConfigFor(scratch.Path()));
  std::vector<Found> expected = {
      {"ALPHA   TRK", 70000}, {"B       TRK", 0}, {"C       TRK", 1}, {"ZETA    TRK", 5}};
  EXPECT_EQ(Search(machine.dos, "????????TRK"), expected);
}

TEST(DosSearchTest, WildcardsAndFixedBytesOfThePattern) {
  ScratchDirectory scratch;
  for (const char* name : {"SONG1.TRK", "SONG2.TRK", "SONGS.TRK", "SONG1.BAK", "OTHER.TRK"}) {
    // The name doubles as the contents; sizes play no part here because only names are compared.
    WriteHostFile(scratch / name, name);
  }
  Machine machine(ConfigFor(scratch.Path()));
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"SONG?   TRK", {"SONG1   TRK", "SONG2   TRK", "SONGS   TRK"}},
      {"SONG1   ???", {"SONG1   BAK", "SONG1   TRK"}},
      {"song2   trk", {"SONG2   TRK"}},
      {"SONG    TRK", {}},  // blanks are part of the name, not wildcards
      {"???????????", {"OTHER   TRK", "SONG1   BAK", "SONG1   TRK", "SONG2   TRK", "SONGS   TRK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> names;
    for (const Found& found : Search(machine.dos, c.pattern)) names.push_back(found.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST(DosSearchTest, CaseTwinsAppearOnceAsTheFileAnOpenWouldRead) {
  ScratchDirectory scratch;
  // The twins differ in length, 5 and 10 bytes, so the size tells which of them was listed.
  WriteHostFile(scratch / "song.trk", "lower");
  WriteHostFile(scratch / "SONG.TRK", "upper case");
  Machine machine(ConfigFor(scratch.Path()));
  std::vector<Found> expected = {{"SONG    TRK", 10}};
  EXPECT_EQ(Search(machine.dos, "????????TRK"), expected);
  DosResult opened = Open(machine.dos, "SONG.TRK");
  ASSERT_FALSE(opened.carry);
  char buffer[16] = {};
  DosRequest read;
  read.function = pc::DosFunction::Read;
  read.bx = opened.ax;
  read.cx = sizeof buffer;
  read.buffer = buffer;
  // The buffer holds 16 bytes, more than either file, so the count returned is the file's full
  // length and must match the listed 10.
  EXPECT_EQ(machine.dos.Call(read).ax, 10);
}

TEST(DosSearchTest, NoMatchAndFindNextWithoutFindFirstAnswerFF) {
  ScratchDirectory scratch;
  Machine machine(ConfigFor(scratch.Path()));
  EXPECT_TRUE(Search(machine.dos, "????????TRK").empty());
  uint8_t area[64] = {};
  DosRequest setArea;
  setArea.function = pc::DosFunction::SetTransferArea;
  setArea.buffer = area;
  // The area that Search set was local to it and is gone, so a live one is set before the next
  // call.
  machine.dos.Call(setArea);
  DosRequest next;
  next.function = pc::DosFunction::FindNextFcb;
  // The one FindFirst on this machine found nothing, so there is no search to continue and AL must
  // be 0xFF.
  EXPECT_EQ(machine.dos.Call(next).ax & 0xFF, 0xFF);
}

}  // namespace
}  // namespace pc::test
