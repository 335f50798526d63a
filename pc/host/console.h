// The terminal the command-line tools run in: whether a stream is a terminal, how wide it is,
// and Ctrl+C turned into a flag that the tools poll, so that playback can stop cleanly.
#pragma once

#include <cstdio>

namespace pc {

// True when `stream` (stdout, stderr) is a terminal.
bool IsTerminal(std::FILE* stream);

// The terminal's width in columns, or `fallback` when it is not a terminal or does not say.
int TerminalColumns(std::FILE* stream, int fallback = 80);

// From now on SIGINT (Ctrl+C) and SIGTERM only raise a flag; a second one ends the process at
// once, for a program that no longer listens. Idempotent.
void CatchInterrupt();
// Whether Ctrl+C (or SIGTERM) arrived since CatchInterrupt.
bool InterruptRequested();
// Puts back the default handlers and clears the flag.
void ReleaseInterrupt();

}  // namespace pc
