#include "LastError.h"

#include "XeltoCoreTypes.h"

#include <atomic>
#include <cstdio>

namespace {
// Written on the host's thread; atomic so that a read from another thread is
// never torn.
std::atomic<std::int32_t> g_lastError{QV_ERR_NONE};
}  // namespace

void SetLastErrorCode(std::int32_t code) { g_lastError.store(code); }

std::int32_t PeekLastErrorCode() { return g_lastError.load(); }

std::int32_t TakeLastErrorCode() { return g_lastError.exchange(QV_ERR_NONE); }

bool FailWith(std::int32_t code, const char* trace) {
  if (trace != nullptr) std::fputs(trace, stdout);
  SetLastErrorCode(code);
  return false;
}

bool FailNotInitialised() { return FailWith(QV_ERR_NOT_INITIALIZED, "Erreur : toolkit non initialise\n"); }
