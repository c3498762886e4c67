// The number of threads this process runs now (from /proc/self/task), for
// tests that check that a thread ended.
#pragma once

namespace synthetic {

int ThreadCount();

}  // namespace synthetic
