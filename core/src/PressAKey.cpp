/*
 * Forwards the exit prompt to WaitForKeyOnTerminal and returns whether it waited.
 */
#include "PressAKey.h"

#include "KeyWait.h"

bool PressAKeyToExit() { return platform::WaitForKeyOnTerminal("Press a key to exit . . ."); }
