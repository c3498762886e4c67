// The process-wide last error of the core: the code of the last failure,
// kept until the next failure or until the host reads it.
#pragma once

#include <cstdint>

// Stores the code of a failure (QV_ERR_...).
void SetLastErrorCode(std::int32_t code);
// The stored code, left in place.
std::int32_t PeekLastErrorCode();
// The stored code; the store is cleared to QV_ERR_NONE.
std::int32_t TakeLastErrorCode();
// A failure of an export's check: prints the trace line (when given) to
// standard output, stores the code and answers false.
bool FailWith(std::int32_t code, const char* trace = nullptr);
// The core is not initialised, or was ended meanwhile: error
// QV_ERR_NOT_INITIALIZED with its trace line; answers false.
bool FailNotInitialised();
