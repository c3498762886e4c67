// The wait for a key at library unload, for a host that ends without ending
// the core: "Press a key to exit . . ." and one key, only when standard input
// is a terminal (a host without one, a service or a test, never waits).
#pragma once

// True when it waited.
bool PressAKeyToExit();
