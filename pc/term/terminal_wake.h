// What ends the terminal front-end's wait besides a key: MIDI input from its backend's thread
// and the terminal's change of size (SIGWINCH). Both write a byte to one pipe that the wait
// polls beside standard input.
#pragma once

namespace pc {

// Makes the pipe and catches SIGWINCH; false when the pipe cannot be made (the wait then wakes
// at its frame deadlines alone). Idempotent.
bool StartTerminalWake();
// Puts SIGWINCH's previous handler back.
void StopTerminalWake();
// The pipe's read end (-1 before the start).
int TerminalWakeFd();
// From any thread, never waiting (a MidiInQueue wake function).
void WakeTerminal();
// Reads the pipe empty; true when the size changed since the last call.
bool TakeTerminalWake();

}  // namespace pc
