// What ends the terminal front-end's wait besides a key: MIDI input from its backend's thread,
// the terminal's change of size (SIGWINCH) and the process's continuing after a stop (SIGCONT).
// Both write a byte to one pipe that the wait polls beside standard input.
#pragma once

namespace pc {

// Makes the pipe and catches SIGWINCH and SIGCONT; false when the pipe cannot be made (the wait
// then wakes at its frame deadlines alone). Idempotent.
bool StartTerminalWake();
// Puts the signals' previous handlers back.
void StopTerminalWake();
// The pipe's read end (-1 before the start).
int TerminalWakeFd();
// From any thread, never waiting (a MidiInQueue wake function).
void WakeTerminal();
// Reads the pipe empty; true when the size changed since the last call.
bool TakeTerminalWake();
// True once after the process continued from a stop: whoever had the terminal meanwhile (the
// shell) may have changed its modes and drawn over the page.
bool TakeTerminalContinued();

}  // namespace pc
