// A 6-byte real as older acquisition units wrote it: byte 0 the exponent e
// biased by 129, bytes 1 to 5 a 39-bit fraction f (least significant byte
// first, its top 7 bits in the low bits of byte 5), bit 7 of byte 5 the sign.
#pragma once

#include <cstdint>

class real {
public:
  real();  // zero
  explicit real(const std::uint8_t bytes[6]);
  virtual ~real();

  // 0 when e is 0; otherwise (-1)^s * 2^(e - 129) * (1 + f / 2^39).
  double ToDouble() const;

private:
  std::uint8_t m_bytes[6];
};
