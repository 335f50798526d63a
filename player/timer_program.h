// The timer chip and the interrupt controller as the player's clock needs them: the programmed
// rate of channel 0 and the end of an interrupt. The editor's timer interrupt and the
// command-line tools' runs share these.
#pragma once

#include <cstdint>

#include "pc/port_bus.h"

namespace player {

// 1.193182 MHz / 32768: about 36.41 interrupts a second, one every 27.46 ms.
inline constexpr uint16_t kFastDivisor = 0x8000;

// Programs the timer's channel 0 as a rate generator with `divisor` (0: 65536, the usual
// 18.2 Hz), as the program does through the timer's ports.
void ProgramTimer(pc::PortBus& ports, uint16_t divisor);
// Tells the interrupt controller that the interrupt in service is done.
void EndOfInterrupt(pc::PortBus& ports);

}  // namespace player
