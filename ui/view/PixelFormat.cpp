/*
 * Builds the engine's pixel-format request, picks a format number from a PixelFormatSource and
 * builds palettes for palette formats. SetupPixelFormat drives the choice. It takes a forced
 * number from the settings; otherwise it takes the source's own Choose, which bitmap mode 0 lets
 * FindBestPixelFormat override, with format 1 as the last resort. Set on the source then applies
 * the number, and Qualifies filters the candidates of the own search.
 */
#include "PixelFormat.h"

#include "StringTable.h"

namespace {

using PFD = PixelFormatDescriptor;

// A format qualifies only with at least one of the wanted flags; a wanted of 0 lets none through.
bool Qualifies(const PFD& f, std::uint32_t wanted) {
  const auto within = [](int bits, int low, int high) { return bits >= low && bits <= high; };
  return (f.flags & PFD::drawToWindow) && (f.flags & PFD::supportOpenGL) && (f.flags & wanted) &&
         f.pixelType == PFD::typeRgba && f.layerType == PFD::mainPlane && within(f.accumBits, 1, 64) &&
         f.alphaBits <= 64 && f.accumAlphaBits <= 64 && within(f.depthBits, 1, 64) && within(f.stencilBits, 1, 64);
}

// An 8-bit component of a palette index: the component's bits of the index
// expanded to 0..255 (widths 1, 2 and 3; 0 otherwise).
std::uint8_t PaletteComponent(unsigned index, std::uint8_t bits, std::uint8_t shift) {
  static const std::uint8_t k1[] = {0, 255};
  static const std::uint8_t k2[] = {0, 0x55, 0xaa, 0xff};
  static const std::uint8_t k3[] = {0, 36, 73, 109, 146, 182, 219, 255};
  // The mask keeps the component's bits: with bits 3 and shift 3, index 40 gives (40 >> 3) & 7 =
  // 5, looked up in k3; widths outside 1..3 answer 0.
  const unsigned value = (index >> shift) & ((1u << bits) - 1u);
  switch (bits) {
    case 1: return k1[value];
    case 2: return k2[value];
    case 3: return k3[value];
    default: return 0;
  }
}

struct SystemColor {
  unsigned index;
  PaletteEntry color;
};

// The fixed colours that the 8-bit 3-3-2 palette keeps.
const SystemColor kSystemColors[] = {
    {3, {128, 0, 0, 0}},       {24, {0, 128, 0, 0}},      {27, {128, 128, 0, 0}},    {64, {0, 0, 128, 0}},
    {67, {128, 0, 128, 0}},    {88, {0, 128, 128, 0}},    {173, {192, 192, 192, 0}}, {181, {192, 220, 192, 0}},
    {236, {166, 202, 240, 0}}, {247, {255, 251, 240, 0}}, {164, {160, 160, 164, 0}}, {91, {128, 128, 128, 0}},
};

}  // namespace

PixelFormatDescriptor PixelFormatRequest(bool offscreen, std::uint8_t colorBits) {
  PFD request;
  request.flags = offscreen ? PFD::drawToWindow | PFD::drawToBitmap | PFD::supportGdi | PFD::supportOpenGL
                            : PFD::drawToWindow | PFD::supportOpenGL | PFD::doubleBuffer | PFD::stereo;
  request.pixelType = PFD::typeRgba;
  request.colorBits = colorBits;
  request.redBits = 8;
  request.redShift = 16;
  request.greenBits = 8;
  request.greenShift = 8;
  request.blueBits = 8;
  request.blueShift = 0;
  request.accumBits = 32;
  request.accumRedBits = request.accumGreenBits = request.accumBlueBits = 16;
  request.depthBits = 32;
  return request;
}

int FindBestPixelFormat(PixelFormatSource& source, PixelFormatDescriptor& request) {
  // Only the double-buffer and bitmap flags count: the off-screen request gives drawToBitmap, the
  // window request doubleBuffer.
  const std::uint32_t wanted = request.flags & (PFD::doubleBuffer | PFD::drawToBitmap);
  int best = 0;
  int bestScore = -1;
  PFD bestDescriptor;
  const int count = source.Count();
  for (int n = 1; n <= count; ++n) {
    PFD format;
    // One undescribable format ends the whole search with 0.
    if (!source.Describe(n, format)) return 0;
    if (!Qualifies(format, wanted)) continue;
    // Colour weighs twice as much as depth: depth 24 with colour 24 scores 72 and beats depth 32
    // with colour 16 at 64; the strict > keeps the first of equal scores.
    const int score = format.depthBits + 2 * format.colorBits;
    if (score > bestScore) {
      best = n;
      bestScore = score;
      bestDescriptor = format;
    }
  }
  if (best) request = bestDescriptor;
  return best;
}

std::optional<int> SetupPixelFormat(PixelFormatSource& source, PixelFormatDescriptor request,
                                    std::uint32_t bitmapMode, std::uint32_t forcePixel,
                                    const std::function<void(const std::wstring&)>& trace) {
  int format = 0;
  // A forced number skips choosing unless bitmap mode is 1; if Set refuses it, there is no
  // fallback.
  if (bitmapMode != 1 && forcePixel != 0) {
    format = static_cast<int>(forcePixel);
    if (!source.Set(format)) return std::nullopt;
    trace(platform::FormatMessage(L"final pixel format is %d\n", format));
    return format;
  }
  format = source.Choose(request);
  trace(platform::FormatMessage(L"ChoosePixelFormat returned %d\n", format));
  // Bitmap mode 0 lets the own search override the system's choice whenever it finds a format.
  if (bitmapMode == 0) {
    if (const int own = FindBestPixelFormat(source, request)) format = own;
  }
  // With no choice at all, format 1 is tried, but only if it can be described, so an empty source
  // fails here.
  if (format == 0) {
    trace(L"sorry, no pixel format found, select first...\n");
    format = 1;
    PFD first;
    if (!source.Describe(format, first)) return std::nullopt;
  }
  if (!source.Set(format)) {
    trace(L"sorry, unable to set a pixel format, your video card is probably busy.\nClose your session and restart.\n");
    return std::nullopt;
  }
  trace(platform::FormatMessage(L"final pixel format is %d\n", format));
  return format;
}

std::vector<PaletteEntry> BuildPalette(const PixelFormatDescriptor& format) {
  // Palettes exist only for need-palette formats of up to 16 colour bits, which caps the table at
  // 65536 entries.
  if (!(format.flags & PFD::needPalette) || format.colorBits > 16) return {};
  // One entry per index: 8 colour bits give 256 entries, each with its last field 0.
  std::vector<PaletteEntry> palette(std::size_t{1} << format.colorBits);
  for (unsigned i = 0; i < palette.size(); ++i) {
    palette[i] = {PaletteComponent(i, format.redBits, format.redShift),
                  PaletteComponent(i, format.greenBits, format.greenShift),
                  PaletteComponent(i, format.blueBits, format.blueShift), 0};
  }
  // The fixed colours go in only for the 8-bit layout with red low and blue high, where the 256
  // entries cover every listed index; they overwrite the computed entries.
  const bool layout332 = format.colorBits == 8 && format.redBits == 3 && format.redShift == 0 &&
                         format.greenBits == 3 && format.greenShift == 3 && format.blueBits == 2 &&
                         format.blueShift == 6;
  if (layout332) {
    for (const SystemColor& fixed : kSystemColors) palette[fixed.index] = fixed.color;
  }
  return palette;
}
