/*
 * Converts a 6-byte real to a double. Byte 0 is a biased exponent, with 0 meaning zero. Bytes 1 to
 * 5 hold a 39-bit fraction, and the sign is the top bit of byte 5.
 */
#include "real.h"

#include <cmath>
#include <cstring>

real::real() : m_bytes{} {}

real::real(const std::uint8_t bytes[6]) { std::memcpy(m_bytes, bytes, sizeof m_bytes); }

real::~real() = default;

double real::ToDouble() const {
  const int exponent = m_bytes[0];
  if (exponent == 0) return 0.0;
  std::uint64_t fraction = m_bytes[5] & 0x7Fu;
  for (int k = 4; k >= 1; --k) fraction = (fraction << 8) | m_bytes[k];
  // Exponent 129 with fraction 0 gives 1.0, and exponent 130 gives 2.0.
  const double magnitude = std::ldexp(1.0 + std::ldexp(double(fraction), -39), exponent - 129);
  return (m_bytes[5] & 0x80u) ? -magnitude : magnitude;
}
