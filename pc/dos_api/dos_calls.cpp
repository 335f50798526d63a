/*
 * Each function here turns typed arguments into one DosRequest, passes it to the given caller and
 * hands back that caller's DosResult as it came, so carry and the error code are left for whoever
 * called the helper. Nothing is kept between calls: an open file, a running search or a chosen
 * transfer area exists only on the caller's side. Pointers are passed on without copying, so the
 * data behind them must outlive whatever use the caller makes of them. DateOf is the exception,
 * since it issues no request and only unpacks a result.
 */
#include "pc/dos_api/dos_calls.h"

namespace pc::dos {
namespace {

// The member defaults leave each other register at zero and each pointer null, so a helper sets
// only what its function reads.
DosRequest Request(DosFunction function) {
  DosRequest request;
  request.function = function;
  return request;
}

}  // namespace

DosResult Print(DosCaller& caller, const char* text) {
  DosRequest request = Request(DosFunction::PrintText);
  request.text = text;
  return caller.Call(request);
}

DosResult SetTransferArea(DosCaller& caller, void* area) {
  DosRequest request = Request(DosFunction::SetTransferArea);
  request.buffer = area;
  return caller.Call(request);
}

// The matches are answered in the transfer area, so SetTransferArea has to come before the search.
DosResult FindFirst(DosCaller& caller, void* fcb) {
  DosRequest request = Request(DosFunction::FindFirstFcb);
  request.buffer = fcb;
  return caller.Call(request);
}

// The request holds only the function number and buffer stays null; which search goes on is for
// the receiver to remember.
DosResult FindNext(DosCaller& caller) {
  return caller.Call(Request(DosFunction::FindNextFcb));
}

DosResult SetVector(DosCaller& caller, uint8_t vector, InterruptHandler handler) {
  DosRequest request = Request(DosFunction::SetVector);
  request.al = vector;
  request.handler = handler;
  return caller.Call(request);
}

DosResult GetVector(DosCaller& caller, uint8_t vector) {
  DosRequest request = Request(DosFunction::GetVector);
  request.al = vector;
  return caller.Call(request);
}

DosResult GetDate(DosCaller& caller) {
  return caller.Call(Request(DosFunction::GetDate));
}

// Carry isn't looked at here. The shift takes the high byte of dx and the masks the low bytes: dx
// 0x0B1C gives month 11 and day 28.
DosDate DateOf(const DosResult& result) {
  return DosDate{result.cx, result.dx >> 8, result.dx & 0xFF, result.ax & 0xFF};
}

DosResult SetVerify(DosCaller& caller, uint8_t flag) {
  DosRequest request = Request(DosFunction::SetVerify);
  request.al = flag;
  return caller.Call(request);
}

DosResult GetVerify(DosCaller& caller) {
  return caller.Call(Request(DosFunction::GetVerify));
}

DosResult Create(DosCaller& caller, const char* name, uint16_t attributes) {
  DosRequest request = Request(DosFunction::Create);
  request.name = name;
  request.cx = attributes;
  return caller.Call(request);
}

DosResult Open(DosCaller& caller, const char* name, Access access) {
  DosRequest request = Request(DosFunction::Open);
  request.name = name;
  request.al = uint8_t(access);
  return caller.Call(request);
}

DosResult Close(DosCaller& caller, uint16_t handle) {
  DosRequest request = Request(DosFunction::Close);
  request.bx = handle;
  return caller.Call(request);
}

// The count is 16 bits wide, so one call asks for at most 65535 bytes and larger transfers need
// several.
DosResult Read(DosCaller& caller, uint16_t handle, void* buffer, uint16_t count) {
  DosRequest request = Request(DosFunction::Read);
  request.bx = handle;
  request.cx = count;
  request.buffer = buffer;
  return caller.Call(request);
}

DosResult Write(DosCaller& caller, uint16_t handle, const void* bytes, uint16_t count) {
  DosRequest request = Request(DosFunction::Write);
  request.bx = handle;
  request.cx = count;
  // DS:DX of a write is only read from.
  request.buffer = const_cast<void*>(bytes);
  return caller.Call(request);
}

DosResult Allocate(DosCaller& caller, uint16_t paragraphs) {
  DosRequest request = Request(DosFunction::Allocate);
  request.bx = paragraphs;
  return caller.Call(request);
}

DosResult Release(DosCaller& caller, uint16_t segment) {
  DosRequest request = Request(DosFunction::Release);
  request.es = segment;
  return caller.Call(request);
}

// The block is named in es and its new size goes in bx, the register Allocate uses for its size.
DosResult Resize(DosCaller& caller, uint16_t segment, uint16_t paragraphs) {
  DosRequest request = Request(DosFunction::Resize);
  request.es = segment;
  request.bx = paragraphs;
  return caller.Call(request);
}

DosResult Execute(DosCaller& caller, const char* program, const char* commandTail) {
  DosRequest request = Request(DosFunction::Execute);
  request.al = 0;  // load and execute
  request.name = program;
  request.commandTail = commandTail;
  return caller.Call(request);
}

DosResult ChildReturnCode(DosCaller& caller) {
  return caller.Call(Request(DosFunction::ReturnCode));
}

DosResult Terminate(DosCaller& caller, uint8_t code) {
  DosRequest request = Request(DosFunction::Terminate);
  request.al = code;
  return caller.Call(request);
}

}  // namespace pc::dos
