/*
 * Checks CMatrix construction and size errors, copy-on-write sharing seen through GetRefCount,
 * products and sums, in-place inversion, sub-matrix and row operations, sorting, Dump output and
 * archive round trips including broken archives. Constructors take columns before rows, and GetAt
 * and SetAt take the column before the row, so CMatrix(3, 2) has three columns and two rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Archive.h"
#include "CMatrix.h"

namespace {

// A matrix from rows of values.
CMatrix FromRows(const std::vector<std::vector<double>>& rows) {
  // The column count is the first row's length; every row is read up to it.
  CMatrix m(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
  for (int r = 0; r < m.GetRowCount(); ++r) {
    for (int c = 0; c < m.GetColumnCount(); ++c) m.SetAt(c, r, rows[r][c]);
  }
  return m;
}

void ExpectRows(const CMatrix& m, const std::vector<std::vector<double>>& rows, double tolerance = 0.0) {
  // ASSERT_EQ leaves only this helper, skipping the element checks; a tolerance of 0 demands equal
  // values.
  ASSERT_EQ(m.GetRowCount(), static_cast<int>(rows.size()));
  ASSERT_EQ(m.GetColumnCount(), static_cast<int>(rows.front().size()));
  for (int r = 0; r < m.GetRowCount(); ++r) {
    for (int c = 0; c < m.GetColumnCount(); ++c) EXPECT_NEAR(m.GetAt(c, r), rows[r][c], tolerance) << c << "," << r;
  }
}

// Runs the call and answers the text of the CMatrixException it throws.
template <typename Call>
std::string ThrownText(Call call) {
  // Only CMatrixException is caught; anything else escapes to the test.
  try {
    call();
  } catch (const CMatrixException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST(CMatrixTest, ConstructionAndIdentity) {
  // A default matrix is one zero element, so column 1 is out of range.
  const CMatrix one;
  ExpectRows(one, {{0}});
  ExpectRows(CMatrix(3, 2), {{0, 0, 0}, {0, 0, 0}});
  ExpectRows(CMatrix(3, true), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  ExpectRows(CMatrix(2, false), {{0, 0}, {0, 0}});
  EXPECT_THROW(CMatrix(-1, 2), std::length_error);
  // The element count of INT_MAX by INT_MAX overflows and is refused with a length error.
  EXPECT_THROW(CMatrix(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()), std::length_error);
  EXPECT_THROW(one.GetAt(1, 0), std::out_of_range);
  EXPECT_THROW(CMatrix(2, 2).SetAt(0, -1, 1.0), std::out_of_range);
}

TEST(CMatrixTest, TakesOverRowMajorValues) {
  std::vector<double> values = {1, 2, 3, 4, 5, 6};
  // Rows are the value count over the columns: 6 values in 3 columns give 2 rows. An empty vector
  // gives 0 rows and keeps 5 columns; 6 values over 4 columns don't divide.
  const CMatrix table(3, std::move(values));
  ExpectRows(table, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(CMatrix(5, std::vector<double>{}).GetRowCount(), 0);
  EXPECT_EQ(CMatrix(5, std::vector<double>{}).GetColumnCount(), 5);
  EXPECT_THROW(CMatrix(4, std::vector<double>{1, 2, 3, 4, 5, 6}), std::length_error);
  EXPECT_THROW(CMatrix(0, std::vector<double>{1}), std::length_error);
  EXPECT_THROW(CMatrix(-2, std::vector<double>{1, 2}), std::length_error);
}

TEST(CMatrixTest, CopiesShareTheBufferUntilTheFirstWrite) {
  CMatrix source = FromRows({{1, 2}, {3, 4}});
  // The copy shares the buffer; the first SetAt gives the writer its own, leaving counts of 1 and
  // 1.
  CMatrix copy(source);
  EXPECT_EQ(source.GetRefCount(), 2);
  EXPECT_EQ(copy.GetRefCount(), 2);
  copy.SetAt(0, 0, 9);
  EXPECT_EQ(source.GetRefCount(), 1);
  EXPECT_EQ(copy.GetRefCount(), 1);
  ExpectRows(source, {{1, 2}, {3, 4}});
  ExpectRows(copy, {{9, 2}, {3, 4}});

  CMatrix assigned;
  assigned = source;
  EXPECT_EQ(source.GetRefCount(), 2);
  CMatrix& self = assigned;
  assigned = self;  // self-assignment changes nothing
  EXPECT_EQ(source.GetRefCount(), 2);
  {
    const CMatrix third = assigned;
    EXPECT_EQ(source.GetRefCount(), 3);
  }
  EXPECT_EQ(source.GetRefCount(), 2);
  // Assigning another matrix releases the old buffer and shares copy's.
  assigned = copy;
  EXPECT_EQ(source.GetRefCount(), 1);
  EXPECT_EQ(copy.GetRefCount(), 2);
}

TEST(CMatrixTest, MultiplyAndItsSizes) {
  const CMatrix a = FromRows({{1, 2, 3}, {4, 5, 6}});    // 3 columns, 2 rows
  const CMatrix b = FromRows({{7, 8}, {9, 10}, {11, 12}});  // 2 columns, 3 rows
  // a is 3 columns by 2 rows, so a times b is 2 by 2 with first element 1*7 + 2*9 + 3*11 = 58; a
  // times a fails as 3 columns meet 2 rows.
  ExpectRows(a.Multiply(b), {{58, 64}, {139, 154}});
  ExpectRows(b.Multiply(a), {{39, 54, 69}, {49, 68, 87}, {59, 82, 105}});
  EXPECT_EQ(ThrownText([&] { a.Multiply(a); }), "Matrices do not have common size");

  // The transpose of a times a: element (0, 0) is 1*1 + 4*4 = 17.
  ExpectRows(a.TransposeProduct(), {{17, 22, 27}, {22, 29, 36}, {27, 36, 45}});
  ExpectRows(a.Add(a), {{2, 4, 6}, {8, 10, 12}});
  EXPECT_EQ(ThrownText([&] { a.Add(b); }), "Invalid operation");
  ExpectRows(0.5 * a, {{0.5, 1, 1.5}, {2, 2.5, 3}});
  // Each row is multiplied by the matching row of a one-column factor; a 1-row factor against 2
  // rows fails.
  ExpectRows(a.ScaleRows(FromRows({{2}, {-1}})), {{2, 4, 6}, {-4, -5, -6}});
  EXPECT_EQ(ThrownText([&] { a.ScaleRows(CMatrix(1, 1)); }), "Matrices do not have common size");

  // Column 1 sums 2 + 5 = 7, column 2 squares to 9 + 36 = 45, row 1 to 16 + 25 + 36 = 77.
  EXPECT_EQ(a.ColumnSum(1), 7);
  EXPECT_EQ(a.ColumnSumOfSquares(2), 45);
  EXPECT_EQ(a.RowSumOfSquares(1), 77);
  EXPECT_THROW(a.ColumnSum(3), std::out_of_range);
}

TEST(CMatrixTest, Invert) {
  CMatrix exchange = FromRows({{0, 1}, {1, 0}});
  EXPECT_TRUE(exchange.Invert());
  ExpectRows(exchange, {{0, 1}, {1, 0}});

  CMatrix singular = FromRows({{1, 2}, {2, 4}});
  // Invert answers false on a singular matrix and leaves its values.
  EXPECT_FALSE(singular.Invert());
  ExpectRows(singular, {{1, 2}, {2, 4}});  // left as it was

  const CMatrix a = FromRows({{4, -2, 1, 0}, {3, 6, -4, 2}, {2, 1, 8, -5}, {1, 0, 2, 7}});
  // inverse shares a's buffer until Invert writes, so a unchanged shows inversion unshares first.
  CMatrix inverse = a;
  ASSERT_TRUE(inverse.Invert());
  ExpectRows(a.Multiply(inverse), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1e-14);
  ExpectRows(a, {{4, -2, 1, 0}, {3, 6, -4, 2}, {2, 1, 8, -5}, {1, 0, 2, 7}});  // the shared source is untouched

  EXPECT_EQ(ThrownText([] { CMatrix(3, 2).Invert(); }), "Matrix must be square.");
}

TEST(CMatrixTest, SubMatricesAndConcatenation) {
  const CMatrix a = FromRows({{1, 2, 3}, {4, 5, 6}});
  // Arguments are start column, start row, column count, row count: (1, 1, 2, 1) is {5, 6}. Blocks
  // past column 2 or row 1, or from -1, are refused.
  ExpectRows(a.GetSubMatrix(0, 0, 3, 2), {{1, 2, 3}, {4, 5, 6}});
  ExpectRows(a.GetSubMatrix(1, 1, 2, 1), {{5, 6}});
  const char* notContained = "Sub matrix is not contained in source";
  EXPECT_EQ(ThrownText([&] { a.GetSubMatrix(0, 0, 4, 2); }), notContained);
  EXPECT_EQ(ThrownText([&] { a.GetSubMatrix(-1, 0, 1, 1); }), notContained);
  EXPECT_EQ(ThrownText([&] { a.GetSubMatrix(0, 1, 1, 2); }), notContained);

  CMatrix target(3, 3);
  target.SetSubMatrix(1, 1, FromRows({{7, 8}, {9, 10}}));
  ExpectRows(target, {{0, 0, 0}, {0, 7, 8}, {0, 9, 10}});
  EXPECT_EQ(ThrownText([&] { target.SetSubMatrix(2, 2, FromRows({{1, 1}})); }), notContained);
  // Setting a matrix into itself at the origin changes nothing.
  target.SetSubMatrix(0, 0, target);
  ExpectRows(target, {{0, 0, 0}, {0, 7, 8}, {0, 9, 10}});

  CMatrix grown = a;
  grown.AppendRows(FromRows({{7, 8, 9}}));
  const double row[3] = {10, 11, 12};
  grown.AppendRow(row);
  ExpectRows(grown, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});
  ExpectRows(a, {{1, 2, 3}, {4, 5, 6}});
  // Appending a matrix to itself doubles 4 rows to 8; the last element is the former last row's
  // 12.
  grown.AppendRows(grown);
  EXPECT_EQ(grown.GetRowCount(), 8);
  EXPECT_EQ(grown.GetAt(2, 7), 12);
  const char* notSameSize = "Cannot concatenate matrices, not same size";
  EXPECT_EQ(ThrownText([&] { grown.AppendRows(CMatrix(2, 1)); }), notSameSize);
  const double shortRow[2] = {1, 2};
  EXPECT_EQ(ThrownText([&] { grown.AppendRow(shortRow); }), notSameSize);

  CMatrix t = a;
  // Transpose works in place; Transposed returns a new matrix.
  t.Transpose();
  ExpectRows(t, {{1, 4}, {2, 5}, {3, 6}});
  ExpectRows(a.Transposed(), {{1, 4}, {2, 5}, {3, 6}});
}

TEST(CMatrixTest, SortRows) {
  const struct {
    std::vector<double> keys;
  } cases[] = {
      {{1, 2, 3, 4, 5}}, {{5, 4, 3, 2, 1}}, {{3, 1, 4, 1, 5, 9, 2, 6}}, {{2, 2, 2}}, {{7}},
  };
  // Each case is checked against std::sort of the same keys: sorted, reversed, repeated, equal and
  // single keys.
  for (const auto& c : cases) {
    CMatrix m(2, static_cast<int>(c.keys.size()));
    for (int r = 0; r < m.GetRowCount(); ++r) {
      m.SetAt(0, r, r);  // row tag
      m.SetAt(1, r, c.keys[r]);
    }
    const CMatrix sorted = m.SortedCopy(1);
    std::vector<double> keys = c.keys;
    std::sort(keys.begin(), keys.end());
    for (int r = 0; r < sorted.GetRowCount(); ++r) {
      EXPECT_EQ(sorted.GetAt(1, r), keys[r]);
      // Each row moves whole: its tag still names its key.
      EXPECT_EQ(c.keys[static_cast<std::size_t>(sorted.GetAt(0, r))], sorted.GetAt(1, r));
    }
    EXPECT_EQ(m.GetAt(1, 0), c.keys[0]);  // the source keeps its order
  }

  CMatrix partial = FromRows({{9}, {3}, {2}, {1}, {0}});
  // Rows 1 to 3 inclusive are sorted by column 0, rows 0 and 4 stay; row 5 does not exist in 5
  // rows.
  partial.SortRows(1, 3, 0);
  ExpectRows(partial, {{9}, {1}, {2}, {3}, {0}});
  EXPECT_THROW(partial.SortRows(0, 5, 0), std::out_of_range);

  CMatrix withNan = FromRows({{2}, {std::nan("")}, {1}});
  // The NaN key ends up after the numbers.
  withNan.SortRows(0, 2, 0);
  EXPECT_EQ(withNan.GetAt(0, 0), 1);
  EXPECT_EQ(withNan.GetAt(0, 1), 2);
  EXPECT_TRUE(std::isnan(withNan.GetAt(0, 2)));

  CMatrix swapped = FromRows({{1, 2}, {3, 4}});
  swapped.SwapRows(0, 1);
  ExpectRows(swapped, {{3, 4}, {1, 2}});
}

TEST(CMatrixTest, DumpPrintsSizesCountAndRows) {
  const CMatrix m = FromRows({{1, -2.5}});
  const CMatrix copy = m;
  testing::internal::CaptureStdout();
  // m shares with copy, so the dump reports 2; values print in exponent form with six decimals.
  m.Dump();
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.rfind("Num columns     : 2\nNum rows        : 1\nData pointer    : ", 0), 0u) << text;
  EXPECT_NE(text.find("\nReference count : 2\nRow  0,1.000000e+00,-2.500000e+00,\n"), std::string::npos) << text;
}

std::vector<std::uint8_t> StoredBytes(CMatrix& m) {
  platform::Archive storing;
  m.Serialize(storing);
  return storing.Bytes();
}

void PutInt32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  // Writes value low byte first at offset at.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(CMatrixArchiveTest, GoldenHeaderAndRoundTrip) {
  CMatrix m = FromRows({{1, 2, 3}, {4, 5, 6}});
  const CMatrix shared = m;
  const std::vector<std::uint8_t> bytes = StoredBytes(m);
  // A 20-byte header precedes six 8-byte values in row order, so the second starts at byte 28.
  ASSERT_EQ(bytes.size(), 20u + 6 * 8);
  const std::vector<std::uint8_t> header = {0x74, 0x61, 0x4d, 0x43, 0x43, 0x78, 0x69, 0x72, 0x01, 0x00,
                                            0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 20), header);
  double second;
  std::memcpy(&second, bytes.data() + 28, 8);
  EXPECT_EQ(second, 2.0);  // row-major
  EXPECT_EQ(m.GetRefCount(), 2);  // storing does not unshare

  platform::Archive loading(bytes);
  // Loading gives loaded its own buffer while shared stays shared with m.
  CMatrix loaded = shared;
  loaded.Serialize(loading);
  ExpectRows(loaded, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(loaded.GetRefCount(), 1);
  EXPECT_EQ(shared.GetRefCount(), 2);

  // Through object tags.
  platform::Archive tagged;
  tagged.WriteObject(&m);
  platform::Archive tagLoading(tagged.Bytes());
  // ReadObject rebuilds the matrix through its runtime class; the unique_ptr owns the result.
  std::unique_ptr<platform::Serializable> object(tagLoading.ReadObject(XELTO_RUNTIME_CLASS(CMatrix)));
  ASSERT_NE(dynamic_cast<CMatrix*>(object.get()), nullptr);
  ExpectRows(*dynamic_cast<CMatrix*>(object.get()), {{1, 2, 3}, {4, 5, 6}});
}

TEST(CMatrixArchiveTest, BadArchivesThrowAndKeepTheMatrix) {
  CMatrix source = FromRows({{1, 2}, {3, 4}});
  const std::vector<std::uint8_t> good = StoredBytes(source);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    platform::ArchiveException::Cause cause;
  };
  std::vector<Case> cases;
  std::vector<std::uint8_t> wrongMagic = good;
  wrongMagic[0] = 0x75;
  cases.push_back({"first magic", wrongMagic, platform::ArchiveException::badClass});
  wrongMagic = good;
  wrongMagic[7] = 0;
  cases.push_back({"second magic", wrongMagic, platform::ArchiveException::badClass});
  std::vector<std::uint8_t> huge = good;
  // Sizes of 0x7FFFFFFF at offsets 12 and 16 end in endOfFile rather than an allocation;
  // 0xFFFFFFFF, negative as signed, is a generic error.
  PutInt32(huge, 12, 0x7FFFFFFF);
  PutInt32(huge, 16, 0x7FFFFFFF);
  cases.push_back({"huge sizes", huge, platform::ArchiveException::endOfFile});
  std::vector<std::uint8_t> negative = good;
  PutInt32(negative, 12, 0xFFFFFFFF);
  cases.push_back({"negative size", negative, platform::ArchiveException::generic});
  // Prefixes of 0, 3, 6 bytes and on, all short of the full length, each end in endOfFile.
  for (std::size_t length = 0; length < good.size(); length += 3) {
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + length),
                     platform::ArchiveException::endOfFile});
  }

  for (const Case& c : cases) {
    CMatrix target = FromRows({{7}});
    platform::Archive loading(c.bytes);
    try {
      target.Serialize(loading);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const platform::ArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause) << c.name << " (" << c.bytes.size() << " bytes)";
    }
    // After every failure the target keeps its single 7.
    ExpectRows(target, {{7}});
  }
}

}  // namespace
