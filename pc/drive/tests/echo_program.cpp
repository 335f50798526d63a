/*
 * Reads keys in a loop, showing each on the text page and sending its scan code as MIDI, until Esc
 * or Alt+X ends it. Meanwhile the timer handler sends the shift flags through the same port.
 * Installation must exist before the first key is read, and its destructor undoes the setup both
 * on return and when an exception unwinds Main.
 */
#include "echo_program.h"

#include "pc/dos_api/dos_calls.h"
#include "pc/machine.h"
#include "pc/midi_router.h"
#include "pc/mpu401.h"

namespace echo {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void Put(pc::Machine& machine, int x, int y, uint8_t character, uint8_t attribute = 0x07) {
  uint8_t* cell = machine.video.TextPage() + (y * pc::kTextColumns + x) * 2;
  cell[0] = character;
  cell[1] = attribute;
}

void PutHex(pc::Machine& machine, int x, int y, uint8_t value) {
  Put(machine, x, y, uint8_t(kHex[value >> 4]));
  Put(machine, x + 1, y, uint8_t(kHex[value & 0x0F]));
}

// The program's devices and its timer handler, taken down again however the program ends.
struct Installation {
  pc::Machine& machine;
  pc::MidiRouter router{machine, machine.midiLog, nullptr};
  // Members are built in the order they are declared, and mpu takes router, so router has to come
  // first.
  pc::Mpu401 mpu{kMpuBase, router};
  pc::InterruptHandler previous;

  explicit Installation(pc::Machine& m) : machine(m) {
    machine.ports.Map(kMpuBase, 2, mpu);
    machine.ports.Out(kMpuBase + 1, pc::Mpu401::kReset);
    // An MPU-401 answers a command with an acknowledge byte on its data port; this read takes it
    // out before the next command.
    machine.ports.In(kMpuBase);
    machine.ports.Out(kMpuBase + 1, pc::Mpu401::kEnterUart);
    machine.ports.In(kMpuBase);
    previous = machine.vectors.Get(pc::kTimerVector);
    // The vector keeps this object's address as the context, so the object must stay where it is
    // until the destructor runs.
    machine.vectors.Set(pc::kTimerVector, pc::InterruptHandler{&Installation::Tick, this});
  }
  ~Installation() {
    // The handler goes first, since a tick after the unmapping would write to a port with no
    // device behind it.
    machine.vectors.Set(pc::kTimerVector, previous);
    machine.ports.Unmap(mpu);
  }

  void Send(uint8_t value) { machine.ports.Out(kMpuBase, value); }

  static void Tick(void* context) {
    auto& self = *static_cast<Installation*>(context);
    self.Send(0xB0);
    self.Send(0x10);
    self.Send(self.machine.keyboard.ShiftFlags() & 0x0F);
    self.previous();
  }
};

}  // namespace

int Main(pc::Machine& machine) {
  Installation installation(machine);
  const char* title = "ECHO";
  for (int i = 0; title[i]; ++i) Put(machine, i, 0, uint8_t(title[i]));
  int column = 0;
  for (;;) {
    pc::BiosKey key = machine.ReadKey();
    uint8_t flags = machine.keyboard.ShiftFlags() & 0x0F;
    // The column wraps, so the 81st key overwrites the first one.
    Put(machine, column % pc::kTextColumns, kEchoRow, key.character, kEchoAttribute);
    ++column;
    PutHex(machine, 0, kLastKeyRow, key.character);
    PutHex(machine, 3, kLastKeyRow, key.scan);
    PutHex(machine, 6, kLastKeyRow, flags);
    installation.Send(0xC0);
    // MIDI data bytes have the top bit clear, so the scan code 0x85 goes out as 0x05.
    installation.Send(key.scan & 0x7F);
    // The scan code is needed as well, because Ctrl+[ also gives the character 0x1B, but with scan
    // code 0x1A.
    if (key.character == 0x1B && key.scan == 0x01) return kEscStatus;
    if (key.character == 0 && key.scan == 0x2D) {
      pc::dos::Print(machine.dos, "bye\r\n$");
      pc::dos::Terminate(machine.dos, kAltXStatus);  // does not come back
    }
    if (key.character == 'L') machine.video.LoadFont8x8();
  }
}

}  // namespace echo
