// The choice of the views' pixel format over a list of descriptors, and the
// palette of formats that need one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "PixelFormat.h"

namespace {

using PFD = PixelFormatDescriptor;

// A display system with a fixed list of formats.
class FakeFormats : public PixelFormatSource {
 public:
  // Format numbers are 1-based: number n is formats[n - 1].
  std::vector<PFD> formats;
  // What Choose returns, whatever is requested; 0 means the system found nothing.
  int systemChoice = 0;
  std::set<int> undescribable;
  std::set<int> unsettable;
  // The number of the last successful Set, 0 until one succeeds.
  int set = 0;

  int Count() override { return static_cast<int>(formats.size()); }
  bool Describe(int n, PFD& out) override {
    // Numbers outside 1..Count, or listed as undescribable, fail.
    if (n < 1 || n > Count() || undescribable.count(n)) return false;
    out = formats[static_cast<std::size_t>(n - 1)];
    return true;
  }
  int Choose(const PFD&) override { return systemChoice; }
  // Listed numbers fail and leave set unchanged.
  bool Set(int n) override {
    if (unsettable.count(n)) return false;
    set = n;
    return true;
  }
};

// A format that qualifies for a window with double-buffering.
PFD Qualifying(std::uint8_t colorBits, std::uint8_t depthBits) {
  // Accumulation 32 and stencil 8 fall in the ranges the qualification table accepts, so only
  // colour and depth vary between these formats.
  PFD f;
  f.flags = PFD::drawToWindow | PFD::supportOpenGL | PFD::doubleBuffer;
  f.colorBits = colorBits;
  f.depthBits = depthBits;
  f.accumBits = 32;
  f.stencilBits = 8;
  return f;
}

// format is empty when setup fails; trace joins every line reported.
struct Choice {
  std::optional<int> format;
  std::string trace;
};

// Always requests 32 colour bits; each wide character of a line is narrowed on its own, which
// keeps the ASCII messages intact.
Choice ChooseFormat(FakeFormats& formats, bool offscreen, std::uint32_t bitmapMode, std::uint32_t forcePixel) {
  Choice run;
  run.format = SetupPixelFormat(formats, PixelFormatRequest(offscreen, 32), bitmapMode, forcePixel,
                                [&run](const std::wstring& line) { run.trace += std::string(line.begin(), line.end()); });
  return run;
}

TEST(PixelFormatTest, RequestOfEachTarget) {
  const PFD window = PixelFormatRequest(false, 32);
  // A window target asks for double-buffering and stereo, with no bitmap or GDI.
  EXPECT_EQ(window.flags, PFD::drawToWindow | PFD::supportOpenGL | PFD::doubleBuffer | PFD::stereo);
  const PFD offscreen = PixelFormatRequest(true, 24);
  // An off-screen target asks for a bitmap and GDI and no double-buffering.
  EXPECT_EQ(offscreen.flags, PFD::drawToWindow | PFD::drawToBitmap | PFD::supportGdi | PFD::supportOpenGL);
  // The colour bits follow the argument; shifts 16, 8 and 0, accumulation 32 with 16 red bits and
  // no alpha, depth 32 and no stencil.
  EXPECT_EQ(offscreen.colorBits, 24);
  EXPECT_EQ(offscreen.redShift, 16);
  EXPECT_EQ(offscreen.greenShift, 8);
  EXPECT_EQ(offscreen.blueShift, 0);
  EXPECT_EQ(offscreen.accumBits, 32);
  EXPECT_EQ(offscreen.accumRedBits, 16);
  EXPECT_EQ(offscreen.accumAlphaBits, 0);
  EXPECT_EQ(offscreen.depthBits, 32);
  EXPECT_EQ(offscreen.stencilBits, 0);
}

TEST(PixelFormatTest, BestScoreWinsAndTiesKeepTheLowerNumber) {
  FakeFormats formats;
  formats.formats = {Qualifying(16, 16), Qualifying(24, 16), Qualifying(16, 32), Qualifying(24, 8)};
  // Scores: 48, 64, 64, 56: formats 2 and 3 tie, 2 wins.
  PFD request = PixelFormatRequest(false, 32);
  EXPECT_EQ(FindBestPixelFormat(formats, request), 2);
  // The search also overwrites the request with the winning format's descriptor.
  EXPECT_EQ(request, formats.formats[1]);
}

TEST(PixelFormatTest, QualificationTable) {
  struct Case {
    const char* what;
    PFD format;
    bool offscreen;
    bool qualifies;
  };
  // Copies a qualifying format and changes one thing in it.
  const auto with = [](auto change) {
    PFD f = Qualifying(24, 24);
    change(f);
    return f;
  };
  // Off-screen needs drawToBitmap, and double-buffering alone does not qualify there; alpha and
  // accumulation bits are accepted up to 64.
  const Case cases[] = {
      {"double-buffered window format", Qualifying(24, 24), false, true},
      {"no window", with([](PFD& f) { f.flags &= ~PFD::drawToWindow; }), false, false},
      {"no OpenGL", with([](PFD& f) { f.flags &= ~PFD::supportOpenGL; }), false, false},
      {"single-buffered, window target", with([](PFD& f) { f.flags &= ~PFD::doubleBuffer; }), false, false},
      {"bitmap format, off-screen target",
       with([](PFD& f) { f.flags = (f.flags & ~PFD::doubleBuffer) | PFD::drawToBitmap; }), true, true},
      {"double-buffered only, off-screen target", Qualifying(24, 24), true, false},
      {"colour index", with([](PFD& f) { f.pixelType = PFD::typeColorIndex; }), false, false},
      {"overlay plane", with([](PFD& f) { f.layerType = 1; }), false, false},
      {"no accumulation", with([](PFD& f) { f.accumBits = 0; }), false, false},
      {"accumulation 65", with([](PFD& f) { f.accumBits = 65; }), false, false},
      {"no depth", with([](PFD& f) { f.depthBits = 0; }), false, false},
      {"no stencil", with([](PFD& f) { f.stencilBits = 0; }), false, false},
      {"alpha 64", with([](PFD& f) { f.alphaBits = 64; }), false, true},
      {"alpha 65", with([](PFD& f) { f.alphaBits = 65; }), false, false},
      {"accumulation alpha 65", with([](PFD& f) { f.accumAlphaBits = 65; }), false, false},
  };
  for (const Case& c : cases) {
    FakeFormats formats;
    formats.formats = {c.format};
    PFD request = PixelFormatRequest(c.offscreen, 32);
    // Each format stands alone, so the result is 1 if it qualifies and 0 if not.
    EXPECT_EQ(FindBestPixelFormat(formats, request), c.qualifies ? 1 : 0) << c.what;
  }
}

TEST(PixelFormatTest, FailingDescriptionEndsTheWalkWithNone) {
  FakeFormats formats;
  formats.formats = {Qualifying(24, 24), Qualifying(32, 24)};
  // Format 1 qualifies, yet failing to describe format 2 ends the search with no format.
  formats.undescribable = {2};
  PFD request = PixelFormatRequest(false, 32);
  EXPECT_EQ(FindBestPixelFormat(formats, request), 0);
}

TEST(PixelFormatTest, OwnChoiceReplacesTheSystemsOnlyInBitmapModeZero) {
  FakeFormats formats;
  formats.formats = {PFD{}, Qualifying(24, 24)};
  formats.systemChoice = 1;
  // Mode 0: the system's choice 1 is logged, then replaced by format 2, the only qualifying one;
  // mode 2 keeps the system's 1.
  Choice run = ChooseFormat(formats, false, 0, 0);
  EXPECT_EQ(run.format, 2);
  EXPECT_EQ(run.trace, "ChoosePixelFormat returned 1\nfinal pixel format is 2\n");
  run = ChooseFormat(formats, false, 2, 0);
  EXPECT_EQ(run.format, 1);
}

TEST(PixelFormatTest, NoQualifyingFormatUsesTheSystemsChoice) {
  FakeFormats formats;
  formats.formats = {PFD{}, PFD{}, PFD{}};
  formats.systemChoice = 3;
  // With nothing qualifying, the system's choice 3 is the one set.
  const Choice run = ChooseFormat(formats, true, 0, 0);
  EXPECT_EQ(run.format, 3);
  EXPECT_EQ(formats.set, 3);
}

TEST(PixelFormatTest, NoFormatAtAllFallsBackToTheFirst) {
  FakeFormats formats;
  formats.formats = {PFD{}};
  // The system gives 0 and nothing qualifies, so format 1 is taken, as the trace records.
  Choice run = ChooseFormat(formats, true, 0, 0);
  EXPECT_EQ(run.format, 1);
  EXPECT_EQ(run.trace,
            "ChoosePixelFormat returned 0\nsorry, no pixel format found, select first...\nfinal pixel format is 1\n");
  // Without a first format to describe, nothing is set.
  formats.formats.clear();
  formats.set = 0;
  run = ChooseFormat(formats, true, 0, 0);
  EXPECT_FALSE(run.format);
  EXPECT_EQ(formats.set, 0);
}

TEST(PixelFormatTest, ForcedFormatIsSetDirectlyUnlessInBitmapModeOne) {
  FakeFormats formats;
  // Format 1 qualifies and the system would pick 2, so the results show which path decided.
  formats.formats = {Qualifying(24, 24), PFD{}, PFD{}, PFD{}, PFD{}};
  formats.systemChoice = 2;
  // Forced 5 is set directly: no system call and no search appear in the trace.
  Choice run = ChooseFormat(formats, false, 0, 5);
  EXPECT_EQ(run.format, 5);
  EXPECT_EQ(run.trace, "final pixel format is 5\n");
  run = ChooseFormat(formats, false, 1, 5);  // not forced: ChoosePixelFormat alone decides
  EXPECT_EQ(run.format, 2);
  formats.unsettable = {5};
  // When the forced format cannot be set, setup fails.
  run = ChooseFormat(formats, false, 0, 5);
  EXPECT_FALSE(run.format);
}

TEST(PixelFormatTest, FormatThatCannotBeSetFails) {
  FakeFormats formats;
  formats.formats = {Qualifying(24, 24)};
  formats.unsettable = {1};
  // Format 1 qualifies but cannot be set: no format, and the trace carries the two lines of the
  // message.
  const Choice run = ChooseFormat(formats, false, 0, 0);
  EXPECT_FALSE(run.format);
  EXPECT_NE(run.trace.find("sorry, unable to set a pixel format, your video card is probably busy.\n"
                           "Close your session and restart.\n"),
            std::string::npos);
}

// A format that needs a palette, with its colour layout (bits, shift).
PFD PaletteFormat(std::uint8_t colorBits, const std::uint8_t red[2], const std::uint8_t green[2],
                  const std::uint8_t blue[2]) {
  // Only needPalette is set, which is all BuildPalette is asked to look at.
  PFD format;
  format.flags = PFD::needPalette;
  format.colorBits = colorBits;
  format.redBits = red[0];
  format.redShift = red[1];
  format.greenBits = green[0];
  format.greenShift = green[1];
  format.blueBits = blue[0];
  format.blueShift = blue[1];
  return format;
}

TEST(PixelFormatTest, PaletteOfThe332LayoutKeepsTheSystemColours) {
  // Red uses index bits 0..2, green 3..5, blue 6..7.
  const std::uint8_t red[2] = {3, 0}, green[2] = {3, 3}, blue[2] = {2, 6};
  const PFD format = PaletteFormat(8, red, green, blue);
  const std::vector<PaletteEntry> palette = BuildPalette(format);
  ASSERT_EQ(palette.size(), 256u);
  struct Case {
    int index;
    PaletteEntry color;
  };
  // The plain entries match each field scaled to 255: 0x30 has green 6 of 7, and 6 × 255 / 7 ≈
  // 218.6 gives 219. Some, like index 3, hold fixed colours instead: its red field 3 would give
  // 109, yet it holds 128.
  const Case cases[] = {
      {0, {0, 0, 0, 0}},          {255, {255, 255, 255, 0}},  {5, {182, 0, 0, 0}},       {0x30, {0, 219, 0, 0}},
      {0x80, {0, 0, 170, 0}},     {0x40 | 0x09, {36, 36, 85, 0}},
      {3, {128, 0, 0, 0}},        {24, {0, 128, 0, 0}},       {27, {128, 128, 0, 0}},    {64, {0, 0, 128, 0}},
      {67, {128, 0, 128, 0}},     {88, {0, 128, 128, 0}},     {173, {192, 192, 192, 0}}, {181, {192, 220, 192, 0}},
      {236, {166, 202, 240, 0}},  {247, {255, 251, 240, 0}},  {164, {160, 160, 164, 0}}, {91, {128, 128, 128, 0}},
  };
  for (const Case& c : cases) {
    const PaletteEntry& e = palette[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(e, c.color) << c.index << ": " << int(e.red) << " " << int(e.green) << " " << int(e.blue);
  }
}

TEST(PixelFormatTest, PaletteOfOtherLayoutsHasNoFixedColours) {
  // Layout 1-2-1: index 3 has red 1 of 1 (255) and green 1 of 3 (85), so it expects 255, 85, 0.
  const std::uint8_t red[2] = {1, 0}, green[2] = {2, 1}, blue[2] = {1, 3};
  PFD format = PaletteFormat(4, red, green, blue);
  const std::vector<PaletteEntry> palette = BuildPalette(format);
  ASSERT_EQ(palette.size(), 16u);
  EXPECT_EQ(palette[3], (PaletteEntry{255, 85, 0, 0}));
  EXPECT_EQ(palette[15], (PaletteEntry{255, 255, 255, 0}));
  // Without needPalette the palette is empty.
  format.flags = 0;
  EXPECT_TRUE(BuildPalette(format).empty());
}

}  // namespace
