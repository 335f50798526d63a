// Typed helpers that build one request each and hand it to a caller (the services or the guard),
// so that a request's registers are written in one place. Each returns the caller's result
// unchanged.
#pragma once

#include <cstdint>

#include "pc/dos_api/dos_api.h"

namespace pc::dos {

// Access codes of Open (3Dh).
enum class Access : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

// 09h: "$"-terminated text.
DosResult Print(DosCaller& caller, const char* text);
// 1Ah, 11h, 12h: the FCB directory search answering in the transfer area.
DosResult SetTransferArea(DosCaller& caller, void* area);
DosResult FindFirst(DosCaller& caller, void* fcb);
DosResult FindNext(DosCaller& caller);
// 25h, 35h: the interrupt vectors.
DosResult SetVector(DosCaller& caller, uint8_t vector, InterruptHandler handler);
DosResult GetVector(DosCaller& caller, uint8_t vector);

// 2Ah: the date, cx the year, dh the month, dl the day, al the weekday (0 Sunday).
struct DosDate {
  int year = 0;
  int month = 0;
  int day = 0;
  int weekday = 0;
};
DosResult GetDate(DosCaller& caller);
DosDate DateOf(const DosResult& result);

// 2Eh, 54h: the verify flag (0 or 1).
DosResult SetVerify(DosCaller& caller, uint8_t flag);
DosResult GetVerify(DosCaller& caller);

// 3Ch to 40h: files. Create and Open answer the handle in ax; Read and Write the count.
DosResult Create(DosCaller& caller, const char* name, uint16_t attributes = 0);
DosResult Open(DosCaller& caller, const char* name, Access access);
DosResult Close(DosCaller& caller, uint16_t handle);
DosResult Read(DosCaller& caller, uint16_t handle, void* buffer, uint16_t count);
DosResult Write(DosCaller& caller, uint16_t handle, const void* bytes, uint16_t count);

// 48h to 4Ah: memory blocks in paragraphs. Allocate answers the segment in ax; a refusal
// answers the largest free block in bx.
DosResult Allocate(DosCaller& caller, uint16_t paragraphs);
DosResult Release(DosCaller& caller, uint16_t segment);
DosResult Resize(DosCaller& caller, uint16_t segment, uint16_t paragraphs);

// 4Bh (load and execute, the parent waits), 4Dh (the child's return code).
DosResult Execute(DosCaller& caller, const char* program, const char* commandTail);
DosResult ChildReturnCode(DosCaller& caller);

// 4Ch: ends the program with `code`. The services do not come back (they throw ProgramEnd);
// a caller that does is the caller's to judge.
DosResult Terminate(DosCaller& caller, uint8_t code);

}  // namespace pc::dos
