// A wait for one key of the person at the console: the prompt and a single
// key (no end of line, no echo), only when standard input is a terminal, so
// that a program started without one (by another program, a service, a
// test) never waits.
#pragma once

namespace platform {

// Prints the prompt on standard output and reads one key; true when it waited.
bool WaitForKeyOnTerminal(const char* prompt);

}  // namespace platform
