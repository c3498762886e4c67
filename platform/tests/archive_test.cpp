/*
 * Checks the byte format of Archive and its guards. Primitives are little-endian. Counts take a
 * 16-bit form, with 0xFFFF escaping to 32 bits and then to 64 bits. Marked strings start with FF
 * FE FF and a count of UTF-16 units, and unmarked strings hold Windows-1252 bytes. Reads check
 * their length before allocating, leave the position unchanged when they fail, and throw an
 * ArchiveException whose cause each test checks through CauseOf. Stored collects the bytes from a
 * default-constructed archive, which is in storing mode.
 */
#include "Archive.h"

#include "ArchiveTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace platform;
using namespace archive_test;

namespace {

Bytes Stored(const std::function<void(Archive&)>& store) {
  Archive ar;
  store(ar);
  return ar.Bytes();
}

}  // namespace

TEST(Archive, PrimitivesAreLittleEndian) {
  const Bytes bytes = Stored([](Archive& ar) {
    // Each value is chosen so that its byte order shows in the expected bytes.
    ar << true << std::int8_t(-2) << std::uint16_t(0x0102) << std::int32_t(-2) << std::uint32_t(0x01020304)
       << std::int64_t(0x0102030405060708) << 1.0f << 1.0;
  });
  // The float 1.0f is 0x3F800000 (00 00 80 3f) and the double 1.0 is 0x3FF0000000000000 (six zero
  // bytes, then f0 3f).
  EXPECT_EQ(bytes, Hex({0x01, 0xfe, 0x02, 0x01, 0xfe, 0xff, 0xff, 0xff, 0x04, 0x03, 0x02, 0x01,
                        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3f,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f}));

  Archive in(bytes);
  bool b = false;
  std::int8_t i8 = 0;
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::int64_t i64 = 0;
  float f = 0;
  double d = 0;
  in >> b >> i8 >> u16 >> i32 >> u32 >> i64 >> f >> d;
  EXPECT_TRUE(b);
  EXPECT_EQ(i8, -2);
  EXPECT_EQ(u16, 0x0102);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(u32, 0x01020304u);
  EXPECT_EQ(i64, 0x0102030405060708);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(Archive, AnyNonZeroByteReadsAsTrue) {
  // Only zero reads as false; any other byte value reads as true.
  Archive in(Hex({0x00, 0x01, 0x02, 0xff}));
  bool values[4];
  for (bool& v : values) in >> v;
  EXPECT_FALSE(values[0]);
  EXPECT_TRUE(values[1]);
  EXPECT_TRUE(values[2]);
  EXPECT_TRUE(values[3]);
}

TEST(Archive, DoublesKeepEveryBit) {
  // -0.0 tests the sign bit, denorm_min tests the smallest exponent, max and infinity test the top
  // of the range, and 0.1 has an inexact mantissa.
  const double values[] = {-0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(), 0.1};
  Archive out;
  for (double v : values) out << v;
  out << std::numeric_limits<double>::quiet_NaN();
  Archive in(out.Bytes());
  for (double v : values) {
    double read = 0;
    in >> read;
    EXPECT_EQ(std::signbit(read), std::signbit(v));
    EXPECT_EQ(read, v);
  }
  double nan = 0;
  in >> nan;
  // NaN never compares equal to itself, so it is only checked with isnan.
  EXPECT_TRUE(std::isnan(nan));
}

TEST(Archive, CountFormGoldenBytes) {
  struct Case {
    std::uint64_t count;
    Bytes bytes;
  };
  // 0xFFFE still fits 16 bits; 0xFFFF escapes to ff ff followed by 32-bit ffff0000; 0xFFFFFFFF
  // escapes twice and ends in 8 bytes.
  const Case cases[] = {
      {0, Hex({0x00, 0x00})},
      {0xFFFE, Hex({0xfe, 0xff})},
      {0xFFFF, Hex({0xff, 0xff, 0xff, 0xff, 0x00, 0x00})},
      {0x12345678, Hex({0xff, 0xff, 0x78, 0x56, 0x34, 0x12})},
      {0xFFFFFFFFu, Hex({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(Stored([&](Archive& ar) { ar.WriteCount(c.count); }), c.bytes);
    Archive in(c.bytes);
    EXPECT_EQ(in.ReadCount(), c.count);
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

TEST(Archive, StringGoldenBytes) {
  const std::wstring long255(255, L'x');
  const std::wstring long65534(0xFFFE, L'y');
  struct Case {
    std::wstring text;
    Bytes head;  // bytes before the UTF-16LE units
  };
  // After the FF FE FF marker, a length below 255 takes one byte. 255 becomes ff and then 16-bit
  // 00ff. 0xFFFE is the marker's own 16-bit value, so that length is expected in the 32-bit form.
  const Case cases[] = {
      {L"", Hex({0xff, 0xfe, 0xff, 0x00})},
      {L"abc", Hex({0xff, 0xfe, 0xff, 0x03})},
      {std::wstring(254, L'z'), Hex({0xff, 0xfe, 0xff, 0xfe})},
      {long255, Hex({0xff, 0xfe, 0xff, 0xff, 0xff, 0x00})},
      {long65534, Hex({0xff, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 0x00, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    Bytes expected = c.head;
    for (wchar_t ch : c.text) {
      expected.push_back(static_cast<std::uint8_t>(ch));
      expected.push_back(0);
    }
    EXPECT_EQ(Stored([&](Archive& ar) { ar.WriteString(c.text); }), expected);
    Archive in(expected);
    EXPECT_EQ(in.ReadString(), c.text);
    EXPECT_EQ(in.Remaining(), 0u);
  }
  // Pins the exact bytes of a short string, its UTF-16LE units included.
  EXPECT_EQ(Stored([](Archive& ar) { ar.WriteString(L"abc"); }),
            Hex({0xff, 0xfe, 0xff, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));
}

TEST(Archive, StringsOutsideTheBasicPlaneCountUtf16Units) {
  const std::wstring text = L"\u00e9\U0001F600";
  const Bytes bytes = Stored([&](Archive& ar) { ar.WriteString(text); });
  // é is one unit and U+1F600 is a surrogate pair, so the count is 3, not 2.
  EXPECT_EQ(bytes, Hex({0xff, 0xfe, 0xff, 0x03, 0xe9, 0x00, 0x3d, 0xd8, 0x00, 0xde}));
  Archive in(bytes);
  EXPECT_EQ(in.ReadString(), text);
}

TEST(Archive, UnmarkedStringsAreWindows1252) {
  // With no marker, the first byte is a byte count and the bytes are decoded as Windows-1252.
  Archive in(Hex({0x03, 0x61, 0x62, 0x63, 0x02, 0x80, 0xe9}));
  EXPECT_EQ(in.ReadString(), L"abc");
  EXPECT_EQ(in.ReadString(), L"\u20ac\u00e9");

  const std::string long300(300, 'q');
  const Bytes bytes = Stored([&](Archive& ar) { ar.WriteStringA(long300); });
  // A byte length of 300 escapes with ff and then 16-bit 0x012C.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), Hex({0xff, 0x2c, 0x01}));
  Archive back(bytes);
  EXPECT_EQ(back.ReadString(), std::wstring(300, L'q'));
}

TEST(Archive, HugeLengthsThrowBeforeAllocating) {
  const Bytes tenBytes(10, 0x41);
  const Bytes fixtures[] = {
      // marked, 32-bit length 0xFFFFFFFE
      Concat(Hex({0xff, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff}), tenBytes),
      // unmarked, 64-bit length near the top of the range
      Concat(Hex({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}), tenBytes),
  };
  for (const Bytes& bytes : fixtures) {
    Archive in(bytes);
    // The declared length far exceeds the ten bytes present, so the read must throw before
    // allocating or moving the position.
    EXPECT_EQ(CauseOf([&] { in.ReadString(); }), ArchiveException::endOfFile);
    EXPECT_EQ(in.Position(), 0u);
  }
  Archive in(tenBytes);
  // Require(count, size) fails once count times size exceeds what remains, even when that product
  // overflows 64 bits; 5 × 2 fits exactly in ten bytes and 11 × 1 does not.
  EXPECT_EQ(CauseOf([&] { in.Require(0xFFFFFFFFull, 8); }), ArchiveException::endOfFile);
  EXPECT_EQ(CauseOf([&] { in.Require(std::numeric_limits<std::uint64_t>::max(), 16); }),
            ArchiveException::endOfFile);
  EXPECT_EQ(CauseOf([&] { in.Require(5, 2); }), ArchiveException::none);
  EXPECT_EQ(CauseOf([&] { in.Require(11, 1); }), ArchiveException::endOfFile);
}

// Reading any proper prefix of a fixture fails with the archive exception.
TEST(Archive, EveryTruncatedPrefixThrows) {
  // Mixes each stored form, including a 300-unit string and a count that needs 64 bits, so each
  // cut point falls inside a different field.
  const Bytes stored = Stored([](Archive& ar) {
    ar << std::uint16_t(1) << 2.5 << std::int32_t(7);
    ar.WriteCount(0x12345);
    ar.WriteString(std::wstring(300, L'w'));
    ar.WriteString(L"abc");
    ar.WriteStringA("xyz");
    ar.WriteCount(0xFFFFFFFFull + 3);
  });
  auto readAll = [](Archive& ar) {
    std::uint16_t version;
    double d;
    std::int32_t i;
    ar >> version >> d >> i;
    EXPECT_EQ(ar.ReadCount(), 0x12345u);
    ar.ReadString();
    ar.ReadString();
    EXPECT_EQ(ar.ReadString(), L"xyz");
    EXPECT_EQ(ar.ReadCount(), 0xFFFFFFFFull + 3);
  };
  Archive whole(stored);
  readAll(whole);
  EXPECT_EQ(whole.Remaining(), 0u);
  // Every length shorter than the whole must end in endOfFile, never in a wrong value or another
  // cause.
  for (std::size_t n = 0; n < stored.size(); ++n) {
    Archive in(Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(CauseOf([&] { readAll(in); }), ArchiveException::endOfFile) << "prefix " << n;
  }
}

TEST(Archive, ShortReadConsumesNothing) {
  Archive in(Hex({0x01, 0x02, 0x03}));
  std::int32_t value = 42;
  // The failed 4-byte read leaves both the value and the position unchanged, so the next 2-byte
  // read starts at byte 0.
  EXPECT_EQ(CauseOf([&] { in >> value; }), ArchiveException::endOfFile);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(in.Position(), 0u);
  std::uint16_t small = 0;
  in >> small;
  // Bytes 01 02 read little-endian give 0x0201.
  EXPECT_EQ(small, 0x0201);
}

TEST(Archive, DirectionIsEnforced) {
  Archive storing;
  std::int32_t value;
  EXPECT_TRUE(storing.IsStoring());
  // A storing archive refuses reads with writeOnly and a loading archive refuses writes with
  // readOnly, without consuming any bytes.
  EXPECT_EQ(CauseOf([&] { storing >> value; }), ArchiveException::writeOnly);
  EXPECT_EQ(CauseOf([&] { storing.ReadString(); }), ArchiveException::writeOnly);
  Archive loading(Hex({1, 2, 3, 4}));
  EXPECT_TRUE(loading.IsLoading());
  EXPECT_EQ(CauseOf([&] { loading << std::int32_t(1); }), ArchiveException::readOnly);
  EXPECT_EQ(CauseOf([&] { loading.WriteString(L"x"); }), ArchiveException::readOnly);
  EXPECT_EQ(loading.Position(), 0u);
}

TEST(Archive, FilesRoundTripAndUnreadableFilesThrowGeneric) {
  TempFolder folder;
  const std::string path = folder / "machine.par";
  Archive out;
  out << std::uint16_t(12);
  out.WriteString(L"Machine");
  ASSERT_TRUE(SaveArchive(out, path));

  Archive in = Archive::FromFile(path);
  std::uint16_t version = 0;
  in >> version;
  EXPECT_EQ(version, 12);
  EXPECT_EQ(in.ReadString(), L"Machine");

  // A missing file, the FromFile call with a second argument of 4 and a folder path are all
  // expected to throw generic, not endOfFile.
  EXPECT_EQ(CauseOf([&] { Archive::FromFile(path + ".missing"); }), ArchiveException::generic);
  EXPECT_EQ(CauseOf([&] { Archive::FromFile(path, 4); }), ArchiveException::generic);
  EXPECT_EQ(CauseOf([&] { Archive::FromFile(folder.Path()); }), ArchiveException::generic);
  std::string error;
  // A save into a folder that does not exist fails and fills in the error text.
  EXPECT_FALSE(SaveArchive(out, folder / "no/such/folder/file", &error));
  EXPECT_FALSE(error.empty());
}
