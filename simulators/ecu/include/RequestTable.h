// The length of a request frame from the host, from its code, sub-codes,
// counts and name lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ecusim {

// Dead-pixel tables longer than the camera has pixels are refused.
inline constexpr std::uint32_t kMaxDeadPixels = 640u * 480u;

struct RequestSize {
  enum Kind {
    Complete,  // length bytes form the whole frame
    NeedMore,  // the frame is not complete yet; length is what is known so far
    Unknown,   // no such code: the frame's length cannot be known
    Malformed, // a sub-code or count the unit does not accept
  };
  Kind kind = NeedMore;
  std::size_t length = 0;
};

// Measures the frame that starts at bytes[0], which must be the request mark.
// Reads no byte past bytes.size().
RequestSize MeasureRequest(std::span<const std::uint8_t> bytes);

}  // namespace ecusim
