/*
 * Stateless port writes that set the timer's rate and acknowledge its interrupts.
 */
#include "player/timer_program.h"

#include "pc/timer.h"

namespace player {
namespace {

constexpr uint8_t kRateGeneratorCommand = 0x34;  // channel 0, low then high byte, mode 2
constexpr uint8_t kEndOfInterruptCommand = 0x20;

}  // namespace

void ProgramTimer(pc::PortBus& ports, uint16_t divisor) {
  ports.Out(pc::Pit::kCommandPort, kRateGeneratorCommand);
  // The command fixes this order: 0x8000 goes out as 0x00, then 0x80.
  ports.Out(pc::Pit::kChannel0Port, uint8_t(divisor));
  ports.Out(pc::Pit::kChannel0Port, uint8_t(divisor >> 8));
}

void EndOfInterrupt(pc::PortBus& ports) {
  // Names no line: the controller ends the highest-priority interrupt in service.
  ports.Out(pc::Pic::kCommandPort, kEndOfInterruptCommand);
}

}  // namespace player
