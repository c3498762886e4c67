// Pixel formats of the view engine, as descriptors that the display system
// offers by number (1 upward): the engine's request, the choice among the
// offered formats and the palette of formats that need one. Pure functions
// over a PixelFormatSource, so that they are tested on any list of formats.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct PixelFormatDescriptor {
  // Flags.
  static constexpr std::uint32_t doubleBuffer = 0x1;
  static constexpr std::uint32_t stereo = 0x2;
  static constexpr std::uint32_t drawToWindow = 0x4;
  static constexpr std::uint32_t drawToBitmap = 0x8;
  static constexpr std::uint32_t supportGdi = 0x10;
  static constexpr std::uint32_t supportOpenGL = 0x20;
  static constexpr std::uint32_t needPalette = 0x80;
  // Pixel types and layers.
  static constexpr std::uint8_t typeRgba = 0;
  static constexpr std::uint8_t typeColorIndex = 1;
  static constexpr std::uint8_t mainPlane = 0;

  std::uint16_t size = 40;
  std::uint16_t version = 1;
  std::uint32_t flags = 0;
  std::uint8_t pixelType = typeRgba;
  std::uint8_t colorBits = 0;
  std::uint8_t redBits = 0, redShift = 0;
  std::uint8_t greenBits = 0, greenShift = 0;
  std::uint8_t blueBits = 0, blueShift = 0;
  std::uint8_t alphaBits = 0, alphaShift = 0;
  std::uint8_t accumBits = 0;
  std::uint8_t accumRedBits = 0, accumGreenBits = 0, accumBlueBits = 0, accumAlphaBits = 0;
  std::uint8_t depthBits = 0;
  std::uint8_t stencilBits = 0;
  std::uint8_t auxBuffers = 0;
  std::uint8_t layerType = mainPlane;

  bool operator==(const PixelFormatDescriptor&) const = default;
};

// The formats a display system offers.
class PixelFormatSource {
 public:
  virtual ~PixelFormatSource() = default;
  // The number of formats.
  virtual int Count() = 0;
  // The descriptor of format n (from 1); false when it cannot be described.
  virtual bool Describe(int n, PixelFormatDescriptor& out) = 0;
  // The system's own choice for a request; 0 for none.
  virtual int Choose(const PixelFormatDescriptor& request) = 0;
  // Makes format n the one rendered with; false on failure.
  virtual bool Set(int n) = 0;
};

// The engine's request: the window target asks for double-buffering and
// stereo, the off-screen target for a bitmap; RGBA with 8 bits per colour at
// shifts 16, 8 and 0, 32-bit accumulation and depth, no stencil.
PixelFormatDescriptor PixelFormatRequest(bool offscreen, std::uint8_t colorBits);

// The own choice: among the formats that draw to a window, support OpenGL,
// have one of the wanted flags (double-buffer, bitmap, as the request asks),
// are main-plane RGBA and have 1..64 accumulation, depth and stencil bits
// (at most 64 alpha and accumulation-alpha bits), the first one with the
// highest depth + 2 x colour bits. Its descriptor replaces the request.
// 0 when none qualifies or a description fails.
int FindBestPixelFormat(PixelFormatSource& source, PixelFormatDescriptor& request);

// Chooses and sets the format. bitmapMode and forcePixel are the settings
// record's glBitmapMode and glForcePixel. Answers the format set, none on
// failure; every step is traced through `trace`.
std::optional<int> SetupPixelFormat(PixelFormatSource& source, PixelFormatDescriptor request,
                                    std::uint32_t bitmapMode, std::uint32_t forcePixel,
                                    const std::function<void(const std::wstring&)>& trace);

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flags = 0;
  bool operator==(const PaletteEntry&) const = default;
};

// The logical palette of a format with the need-palette flag: 2^colour bits
// entries built from the bits of each index at the format's shifts and
// widths; the 8-bit 3-3-2 layout keeps twelve fixed system colours. Empty
// for a format without the flag.
std::vector<PaletteEntry> BuildPalette(const PixelFormatDescriptor& format);
