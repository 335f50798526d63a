// Each helper issues one request with DOS's function number in AH and its arguments in the
// registers DOS reads them from. The services dispatch on the same enum, so a wrong number
// here would go unnoticed by the services' own tests; the numbers below are DOS's.
#include "pc/dos_api/dos_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pc {
namespace {

// Stands in for the services: it keeps a copy of each request and answers with a fixed ax, so a
// test can check both what a helper sent and what it gave back. The copy still holds the original
// pointers, which is what lets the checks compare addresses.
class RecordingCaller : public DosCaller {
 public:
  DosResult Call(const DosRequest& request) override {
    requests.push_back(request);
    DosResult result;
    // An arbitrary marker that differs from the zero a default DosResult would carry, so a helper
    // that dropped the answer would be noticed.
    result.ax = 0x1234;
    return result;
  }
  std::vector<DosRequest> requests;
};

// Never called by these tests; only its address is needed, to make a handler that differs from the
// empty default.
void Handler(void*) {}

TEST(DosCallsTest, EachHelperFillsTheRegistersDosReads) {
  char name[] = "SONG.TRK";
  char tail[] = " /X\r";
  char text[] = "Hi$";
  uint8_t buffer[16] = {};
  InterruptHandler handler{&Handler, buffer};
  // One row of the table: the helper call to make, the function number expected in AH, and a check
  // of the other registers. The number is written out as a plain byte and not taken from
  // DosFunction, otherwise a wrong enum value would agree with itself.
  struct Case {
    const char* what;
    std::function<DosResult(DosCaller&)> call;
    uint8_t ah;
    std::function<void(const DosRequest&)> check;
  };
  // There is one row for each helper that issues a request, so a new helper needs a new row. Rows
  // with an empty check belong to helpers that send nothing but the function number. The lambdas
  // capture the locals above by reference, which holds because the table is used only within this
  // test.
  const Case cases[] = {
      {"print", [&](DosCaller& c) { return dos::Print(c, text); }, 0x09,
       [&](const DosRequest& r) { EXPECT_EQ(r.text, text); }},
      {"find first", [&](DosCaller& c) { return dos::FindFirst(c, buffer); }, 0x11,
       [&](const DosRequest& r) { EXPECT_EQ(r.buffer, buffer); }},
      {"find next", [&](DosCaller& c) { return dos::FindNext(c); }, 0x12, [](const DosRequest&) {}},
      {"transfer area", [&](DosCaller& c) { return dos::SetTransferArea(c, buffer); }, 0x1A,
       [&](const DosRequest& r) { EXPECT_EQ(r.buffer, buffer); }},
      {"set vector", [&](DosCaller& c) { return dos::SetVector(c, 8, handler); }, 0x25,
       [&](const DosRequest& r) {
         // Vector 8 travels in al, while the handler goes in its own field and not in dx.
         EXPECT_EQ(r.al, 8);
         EXPECT_TRUE(r.handler == handler);
       }},
      {"date", [&](DosCaller& c) { return dos::GetDate(c); }, 0x2A, [](const DosRequest&) {}},
      {"set verify", [&](DosCaller& c) { return dos::SetVerify(c, 1); }, 0x2E,
       [&](const DosRequest& r) { EXPECT_EQ(r.al, 1); }},
      {"get vector", [&](DosCaller& c) { return dos::GetVector(c, 9); }, 0x35,
       [&](const DosRequest& r) { EXPECT_EQ(r.al, 9); }},
      {"create", [&](DosCaller& c) { return dos::Create(c, name, 0x20); }, 0x3C,
       [&](const DosRequest& r) {
         EXPECT_EQ(r.name, name);
         EXPECT_EQ(r.cx, 0x20);
       }},
      {"open", [&](DosCaller& c) { return dos::Open(c, name, dos::Access::ReadWrite); }, 0x3D,
       [&](const DosRequest& r) {
         // Both sides are pointers, so this compares addresses and not the characters: the name
         // must arrive uncopied.
         EXPECT_EQ(r.name, name);
         EXPECT_EQ(r.al, 2);
       }},
      {"close", [&](DosCaller& c) { return dos::Close(c, 7); }, 0x3E,
       [&](const DosRequest& r) { EXPECT_EQ(r.bx, 7); }},
      {"read", [&](DosCaller& c) { return dos::Read(c, 5, buffer, 16); }, 0x3F,
       [&](const DosRequest& r) {
         // Handle 5 and count 16 differ on purpose, so swapping bx and cx would fail here.
         EXPECT_EQ(r.bx, 5);
         EXPECT_EQ(r.cx, 16);
         EXPECT_EQ(r.buffer, buffer);
       }},
      {"write", [&](DosCaller& c) { return dos::Write(c, 6, buffer, 3); }, 0x40,
       [&](const DosRequest& r) {
         EXPECT_EQ(r.bx, 6);
         EXPECT_EQ(r.cx, 3);
         EXPECT_EQ(r.buffer, buffer);
       }},
      {"allocate", [&](DosCaller& c) { return dos::Allocate(c, 0x300); }, 0x48,
       [&](const DosRequest& r) { EXPECT_EQ(r.bx, 0x300); }},
      {"release", [&](DosCaller& c) { return dos::Release(c, 0x2000); }, 0x49,
       [&](const DosRequest& r) { EXPECT_EQ(r.es, 0x2000); }},
      {"resize", [&](DosCaller& c) { return dos::Resize(c, 0x0800, 0x1800); }, 0x4A,
       [&](const DosRequest& r) {
         // The segment and the size are different values too, which shows that each lands in its
         // own register.
         EXPECT_EQ(r.es, 0x0800);
         EXPECT_EQ(r.bx, 0x1800);
       }},
      {"execute", [&](DosCaller& c) { return dos::Execute(c, name, tail); }, 0x4B,
       [&](const DosRequest& r) {
         EXPECT_EQ(r.al, 0);
         EXPECT_EQ(r.name, name);
         EXPECT_EQ(r.commandTail, tail);
       }},
      {"terminate", [&](DosCaller& c) { return dos::Terminate(c, 3); }, 0x4C,
       [&](const DosRequest& r) { EXPECT_EQ(r.al, 3); }},
      {"return code", [&](DosCaller& c) { return dos::ChildReturnCode(c); }, 0x4D,
       [](const DosRequest&) {}},
      {"get verify", [&](DosCaller& c) { return dos::GetVerify(c); }, 0x54,
       [](const DosRequest&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recorder for each row, so the count below covers this helper alone.
    RecordingCaller caller;
    DosResult result = c.call(caller);
    // ASSERT and not EXPECT, because the next lines index the first request; a failure here ends
    // the whole test.
    ASSERT_EQ(caller.requests.size(), 1u);
    EXPECT_EQ(int(caller.requests[0].function), c.ah);
    c.check(caller.requests[0]);
    EXPECT_EQ(result.ax, 0x1234);  // the caller's answer comes back untouched
  }
}

TEST(DosCallsTest, DateComesApartFromItsRegisters) {
  DosResult result;
  result.cx = 1994;
  result.dx = 0x0B1C;  // November 28th
  // The 0x2A in the high byte must be masked away: without the mask the weekday would read 0x2A01
  // instead of 1.
  result.ax = 0x2A01;  // a Monday
  dos::DosDate date = dos::DateOf(result);
  EXPECT_EQ(date.year, 1994);
  EXPECT_EQ(date.month, 11);
  EXPECT_EQ(date.day, 28);
  EXPECT_EQ(date.weekday, 1);
}

}  // namespace
}  // namespace pc
