// The small services: verify flag, date, vectors, "$" output, terminate, unknown functions.
#include <gtest/gtest.h>

#include <ctime>

#include "pc/tests/test_support.h"

namespace pc::test {
namespace {

// The number is cast to DosFunction unchecked, so a test can also send one the services do not
// know, such as 0xFF.
DosResult Call(DosServices& dos, uint8_t function, uint8_t al = 0) {
  DosRequest request;
  request.function = DosFunction(function);
  request.al = al;
  return dos.Call(request);
}

TEST(DosMiscTest, VerifyFlagIsKeptAndReported) {
  Machine machine(ConfigFor("."));
  EXPECT_EQ(Call(machine.dos, 0x54).ax & 0xFF, 0);
  // The flag is 1 when 7 arrives, so a reset to 0 or a stored 7 would show in the check after it.
  Call(machine.dos, 0x2E, 1);
  EXPECT_EQ(Call(machine.dos, 0x54).ax & 0xFF, 1);
  EXPECT_TRUE(machine.dos.VerifyFlag());
  Call(machine.dos, 0x2E, 7);  // not a flag value: left as it is
  EXPECT_EQ(Call(machine.dos, 0x54).ax & 0xFF, 1);
  Call(machine.dos, 0x2E, 0);
  EXPECT_EQ(Call(machine.dos, 0x54).ax & 0xFF, 0);
}

TEST(DosMiscTest, DateWithItsWeekday) {
  // Weekdays checked against the C library's own calendar.
  struct Case {
    int year, month, day;
  } cases[] = {{1994, 3, 7}, {2000, 2, 29}, {2024, 12, 31}, {1980, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year * 10000 + c.month * 100 + c.day);
    MachineConfig config = ConfigFor(".");
    config.dos.fixedYear = c.year;
    config.dos.fixedMonth = c.month;
    config.dos.fixedDay = c.day;
    Machine machine(config);
    DosResult date = Call(machine.dos, 0x2A);
    EXPECT_EQ(date.cx, c.year);
    // DX carries the month in its high byte and the day in its low byte: 7 March 1994 gives
    // 0x0307.
    EXPECT_EQ(date.dx >> 8, c.month);
    EXPECT_EQ(date.dx & 0xFF, c.day);
    std::tm calendar{};
    calendar.tm_year = c.year - 1900;
    calendar.tm_mon = c.month - 1;
    calendar.tm_mday = c.day;
    // Noon leaves room on both sides, so a daylight saving correction by mktime cannot move the
    // time into a neighbouring day and change the weekday.
    calendar.tm_hour = 12;
    // mktime fills in tm_wday, counted from Sunday as 0; 7 March 1994 was a Monday, so AL must be
    // 1.
    std::mktime(&calendar);
    EXPECT_EQ(date.ax & 0xFF, calendar.tm_wday);
  }
}

// The host's local date as DOS 2Ah packs it: year in CX, month and day in DX.
uint32_t HostDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // 31 December 2024 packs to 0x07E80C1F: 0x07E8 is the year, 0x0C the month and 0x1F the day. The
  // test builds its value from CX and DX in the same layout, so one comparison covers the whole
  // date.
  return uint32_t(local.tm_year + 1900) << 16 | uint32_t(local.tm_mon + 1) << 8 |
         uint32_t(local.tm_mday);
}

TEST(DosMiscTest, HostDateWhenNoneIsFixed) {
  Machine machine(ConfigFor("."));
  // The call falls between two readings of the host's date; across a midnight they differ
  // and the call's date is one of them.
  uint32_t before = HostDate();
  DosResult date = Call(machine.dos, 0x2A);
  uint32_t after = HostDate();
  uint32_t got = uint32_t(date.cx) << 16 | date.dx;
  EXPECT_TRUE(got == before || got == after)
      << std::hex << got << " read between " << before << " and " << after;
}

// The context is the counter whose address was stored with the handler. Nothing is chained from
// here, which is why the BIOS tick count stands still while this handler is installed.
void CountCalls(void* context) {
  ++*static_cast<int*>(context);
}

TEST(DosMiscTest, VectorsAreGotAndSet) {
  Machine machine(ConfigFor("."));
  // The original handler is kept so that it can be put back later; its return is proved by the
  // tick count moving from 0 to 1.
  InterruptHandler bios = Call(machine.dos, 0x35, kTimerVector).handler;
  ASSERT_TRUE(bios);
  int calls = 0;
  DosRequest set;
  set.function = pc::DosFunction::SetVector;
  set.al = kTimerVector;
  set.handler = InterruptHandler{&CountCalls, &calls};
  machine.dos.Call(set);
  machine.FireTimerInterrupt();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(machine.BiosTicks(), 0u);  // the old handler no longer runs
  // Only the handler changes; the request still names the timer vector in AL.
  set.handler = bios;
  machine.dos.Call(set);
  machine.FireTimerInterrupt();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(machine.BiosTicks(), 1u);
}

TEST(DosMiscTest, DollarTextGoesThroughTheTeletype) {
  Machine machine(ConfigFor("."));
  DosRequest print;
  print.function = pc::DosFunction::PrintText;
  print.text = "WHAT???\r\n$ignored";
  machine.dos.Call(print);
  const uint8_t* page = machine.video.TextPage();
  std::string row0;
  // A text cell takes two bytes, the character first and its attribute second, so column x is at
  // offset x * 2.
  for (int x = 0; x < 7; ++x) row0 += char(page[x * 2]);
  EXPECT_EQ(row0, "WHAT???");
  // A blank in column 7 shows that CR and LF moved the cursor and drew nothing. The cursor at row
  // 1, column 0 shows that output stopped at the "$".
  EXPECT_EQ(page[7 * 2], ' ');
  EXPECT_EQ(machine.video.State().cursorRow, 1);
  EXPECT_EQ(machine.video.State().cursorColumn, 0);
}

TEST(DosMiscTest, TerminateEndsWithItsCodeAndClosesOpenSaves) {
  ScratchDirectory scratch;
  Machine machine(ConfigFor(scratch.Path()));
  DosResult created = Create(machine.dos, "SONG.TRK");
  Write(machine.dos, created.ax, "complete");
  try {
    Call(machine.dos, 0x4C, 42);
    // Terminate must leave by throwing ProgramEnd; a plain return would otherwise pass unnoticed.
    ADD_FAILURE() << "terminate returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 42);
  }
  // The handle was never closed by the test and the machine still exists, so the contents must
  // have reached the host through terminate itself, not through a destructor.
  EXPECT_EQ(ReadHostFile(scratch / "SONG.TRK"), "complete");
  EXPECT_EQ(machine.dos.OpenHandleCount(), 0);
}

TEST(DosMiscTest, UnknownFunctionsFailWithErrorOne) {
  Machine machine(ConfigFor("."));
  for (uint8_t function : {0x00, 0x30, 0x47, 0xFF}) {
    DosResult result = Call(machine.dos, function);
    EXPECT_TRUE(result.carry) << int(function);
    EXPECT_EQ(result.ErrorCode(), kDosInvalidFunction) << int(function);
  }
  DosResult overlay = Call(machine.dos, 0x4B, 3);  // load overlay: not offered
  EXPECT_EQ(overlay.ErrorCode(), kDosInvalidFunction);
}

}  // namespace
}  // namespace pc::test
