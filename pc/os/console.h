// The terminal the programs run in: whether a stream is a terminal, how wide it is, and
// Ctrl+C, SIGTERM and SIGHUP turned into a flag that the programs poll, so that they stop
// cleanly.
#pragma once

#include <cstdio>
#include <string>

namespace pc {

// True when `stream` (stdout, stderr) is a terminal.
bool IsTerminal(std::FILE* stream);

// The terminal's width in columns, or `fallback` when it is not a terminal or does not say.
int TerminalColumns(std::FILE* stream, int fallback = 80);

// From now on SIGINT (Ctrl+C), SIGTERM and SIGHUP only raise a flag that the program polls, to
// end in order; a second one ends the process at once (removing the file SetInterruptCleanup
// names). SIGXFSZ is ignored, so that a write past the file-size limit fails instead. Every
// program calls it first thing. Idempotent.
void CatchInterrupt();
// Whether one of those signals arrived since CatchInterrupt.
bool InterruptRequested();
// A descriptor that becomes readable when one of them arrives (-1 before CatchInterrupt), for
// a thread that waits for the signal instead of polling the flag.
int InterruptFd();
// The first of them (0: none), "SIGINT" and the like for messages, and the status a program
// ends with after the orderly stop it asked for: 128 + its number, as a shell reports it.
int InterruptSignal();
const char* InterruptSignalName();
int InterruptExitStatus();
// The temporary file to remove if a second signal ends the process; "" for none.
void SetInterruptCleanup(const std::string& path);
// A function that gives the terminal back its modes (async-signal-safe: writes and tcsetattr
// only), called before a second signal ends the process at once; null for none.
void SetEmergencyRestore(void (*restore)());
// While a child program runs in the terminal, Ctrl+C there is the child's, not the program's.
void SetChildRunning(bool running);
// Puts back the default handlers and clears the flag.
void ReleaseInterrupt();

}  // namespace pc
