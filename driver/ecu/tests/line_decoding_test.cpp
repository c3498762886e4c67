// Laser lines into compact point lists, the intensity look-up table and the
// names of the unit's codes.
#include <gtest/gtest.h>

#include "CQV_EcuLink.h"
#include "CQV_SensorState.h"
#include "EcuCommandNames.h"
#include "TempFolder.h"

#include <filesystem>
#include <map>
#include <numeric>
#include <vector>

namespace {

using Words = std::vector<std::uint16_t>;

constexpr std::uint16_t kEmpty = 0xFFE0;

// 480 row words, an empty row everywhere but the spots (row -> word), then
// the given trailer words.
Words Line(const std::map<int, std::uint16_t>& rowWords, const Words& trailer = {0x6800, 0x6C00, 0x7000},
           int rows = 480) {
  Words words(static_cast<std::size_t>(rows), kEmpty);
  for (const auto& [row, word] : rowWords) words.at(static_cast<std::size_t>(row - 1)) = word;
  words.insert(words.end(), trailer.begin(), trailer.end());
  return words;
}

// A spot's row word: bit 15, then the column in 1/32 pixel.
constexpr std::uint16_t Spot(std::uint16_t column32) { return static_cast<std::uint16_t>(0x8000 | column32); }

Words ListOf(const EcuAcquisitionBlock& block) {
  const auto n = static_cast<std::size_t>(std::max(block.wordCount, 0));
  return Words(block.points.begin(), block.points.begin() + static_cast<std::ptrdiff_t>(n));
}

std::unique_ptr<EcuAcquisitionBlock> Decode(const Words& words) {
  return CQV_SensorState::DecodeLine(words.data(), words.size());
}

TEST(DecodeLine, SpotsInRowsTenAndElevenGiveSixWords) {
  const std::uint16_t c10 = 100 * 32 + 5;
  const std::uint16_t c11 = 101 * 32 + 17;
  const auto block = Decode(Line({{10, Spot(c10)}, {11, Spot(c11)}}));
  ASSERT_TRUE(block);
  EXPECT_EQ(ListOf(*block), (Words{1, c10, 10, static_cast<std::uint16_t>(c11 | 0x8000), 0, 0}));
  EXPECT_EQ(block->wordCount, 6);
  EXPECT_EQ(block->pointCount, 2);
  EXPECT_EQ(block->triggerValue, 0);
}

TEST(DecodeLine, EmptyRowsYieldNoPoint) {
  // 0xFFE0 reads as integer column 1023, yet it is a row without a spot.
  const auto block = Decode(Line({}));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->wordCount, 0);
  EXPECT_EQ(block->pointCount, 0);
  EXPECT_EQ(block->points[0], 1);
}

struct LineCase {
  const char* name;
  Words words;
  Words list;  // the expected compact list, empty when no point
  std::uint16_t points;
  std::uint16_t otherWords;
};

class DecodeLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(DecodeLineCases, GiveTheirList) {
  const LineCase& c = GetParam();
  const auto block = Decode(c.words);
  ASSERT_TRUE(block);
  EXPECT_EQ(ListOf(*block), c.list);
  EXPECT_EQ(block->pointCount, c.points);
  EXPECT_EQ(block->otherWords, c.otherWords);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DecodeLineCases,
    ::testing::Values(
        // The last row is followed by the trailer: no point.
        LineCase{"LastRowBeforeTrailer", Line({{480, Spot(2000)}}), {}, 0, 0},
        // Without trailer the last row has no next word and yields a point.
        LineCase{"LastRowWithoutTrailer", Line({{480, Spot(2000)}}, {}), {1, 2000, 480, 0, 0}, 1, 0},
        // Integer column 0 (fraction only) is no point.
        LineCase{"ColumnZero", Line({{3, Spot(31)}, {4, Spot(32)}}), {1, 32, 4, 0, 0}, 1, 0},
        // Rows apart take two words each.
        LineCase{"RowsApart", Line({{5, Spot(640)}, {7, Spot(672)}}), {1, 640, 5, 672, 7, 0, 0}, 2, 0},
        // A row followed by a word that is not a row yields no point; the
        // word is counted among the other words.
        LineCase{"RowBeforeOtherWord",
                 [] {
                   Words w = Line({{20, Spot(900)}, {21, Spot(901)}});
                   w.insert(w.begin() + 20, 0x1234);
                   return w;
                 }(),
                 {1, 901, 21, 0, 0},
                 1,
                 1},
        // Words of the 0x6000 range that are no trailer are not counted, yet
        // the row before one yields no point either.
        LineCase{"RowBeforeIgnoredWord",
                 [] {
                   Words w = Line({{30, Spot(700)}, {31, Spot(704)}});
                   w.insert(w.begin() + 31, 0x6400);
                   return w;
                 }(),
                 {1, 700, 30, 0, 0},
                 1,
                 0},
        // Three rows in a run: the first takes two words, the others one.
        LineCase{"Run",
                 Line({{1, Spot(33)}, {2, Spot(34)}, {3, Spot(35)}}),
                 {1, 33, 1, 34 | 0x8000, 35 | 0x8000, 0, 0},
                 3,
                 0}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(DecodeLine, LinesWithoutExactly480RowsAreDropped) {
  for (int rows : {479, 481, 0}) {
    const Words words = Line({}, {0x6800, 0x6C00, 0x7000}, rows);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(Decode(words)) << rows;
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("NoLine (" + std::to_string(rows) +
                                                            ") devrait être égal à 480\n"),
              std::string::npos);
  }
}

TEST(DecodeLine, LongRunsOfRowsNeverOverflowTheList) {
  // Far more row words than a line holds, each a point if it counted.
  const Words words(5000, Spot(1000));
  EXPECT_FALSE(Decode(words));
}

TEST(DecodeLine, TrailerAverageIsTheSumOverTheDivisor) {
  const std::uint32_t sum = 0x12345;  // 20 bits: high 10 and low 10
  const auto high = static_cast<std::uint16_t>(0x6800 | (sum >> 10));
  const auto low = static_cast<std::uint16_t>(0x6C00 | (sum & 0x3FF));
  auto block = Decode(Line({}, {high, low, 0x7000 | 7}));
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(block->trailerAverage, double(sum) / 7.0);
  // A divisor of 0 divides nothing; without divisor word the average is 0.
  block = Decode(Line({}, {high, low, 0x7000}));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->trailerAverage, 0.0);
  block = Decode(Line({}, {high, low}));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->trailerAverage, 0.0);
}

TEST(DecodeLine, WordsAfterTheDivisorAreNotRead) {
  Words words = Line({});
  words.push_back(Spot(1000));  // a 481st row, after the end of the line
  const auto block = Decode(words);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->pointCount, 0);
}

class LookUpTable : public ::testing::Test {
 protected:
  ~LookUpTable() override { CQV_SensorState::LoadBaseLut(m_folder.Path()); }
  TempFolder m_folder;
  CQV_EcuLink m_link{nullptr, false, 0};
};

TEST_F(LookUpTable, IdentityThresholdedAtFifteen) {
  CQV_SensorState::LoadBaseLut(m_folder.Path());  // no Lut.txt: the identity
  CQV_SensorState state(m_link);
  state.BuildLutTable(15);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(state.GetLutTable()[i], i < 15 ? 0 : i - 14) << i;
  EXPECT_EQ(state.GetLutThreshold(), 15);
}

TEST_F(LookUpTable, ThresholdZeroKeepsTheTopEntry) {
  CQV_SensorState::LoadBaseLut(m_folder.Path());
  CQV_SensorState state(m_link);
  state.BuildLutTable(0);
  EXPECT_EQ(state.GetLutTable()[0], 1);
  EXPECT_EQ(state.GetLutTable()[254], 255);
  EXPECT_EQ(state.GetLutTable()[255], 255);  // 256 would wrap to 0
  EXPECT_EQ(state.GetLutThreshold(), 0);
}

TEST_F(LookUpTable, LutTxtGivesTheBaseTable) {
  // Entry i from line i + 1; missing lines keep the identity.
  CQV_SensorState state(m_link);
  m_folder.Put("LUT.TXT", "10\r\n44\n255\n0\n 40 \n");
  CQV_SensorState::LoadBaseLut(m_folder.Path());
  const CQV_SensorState::Lut& base = CQV_SensorState::BaseLut();
  EXPECT_EQ(base[0], 10);
  EXPECT_EQ(base[1], 44);
  EXPECT_EQ(base[2], 255);
  EXPECT_EQ(base[3], 0);
  EXPECT_EQ(base[4], 40);
  EXPECT_EQ(base[200], 200);

  // Threshold 4 (base 40): entries below index 4 and below 40 are cut.
  state.BuildLutTable(4);
  EXPECT_EQ(state.GetLutTable()[0], 0);
  EXPECT_EQ(state.GetLutTable()[1], 0);  // base 44, but before the threshold
  EXPECT_EQ(state.GetLutTable()[4], 1);
  EXPECT_EQ(state.GetLutTable()[10], 0);  // base 10 < 40
  EXPECT_EQ(state.GetLutTable()[41], 2);
  EXPECT_EQ(state.GetLutThreshold(), 4);
}

TEST(LutLines, OnlyWholeNumbersFrom0To255AreTaken) {
  struct Case {
    const char* line;
    bool taken;
    int value;
  };
  const Case cases[] = {
      {"0", true, 0},          {"255", true, 255},       {" 17\t\r", true, 17},   {"+9", true, 9},
      {"-0", true, 0},         {"-5", false, 0},         {"256", false, 0},       {"300", false, 0},
      {"99999999999999999999999", false, 0},           {"12abc", false, 0},     {"1 2", false, 0},
      {"0x10", false, 0},      {"", false, 0},           {"  ", false, 0},        {"abc", false, 0},
      {"7.5", false, 0},
  };
  for (const Case& c : cases) {
    // The line under test is line 2, between two good ones.
    const std::string text = std::string("1\n") + c.line + "\n3\n";
    CQV_SensorState::Lut table{};
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(CQV_SensorState::ParseLut(text, table)) << c.line;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(table[0], 1) << c.line;
    EXPECT_EQ(table[1], c.taken ? c.value : 1) << c.line;  // refused: the identity
    EXPECT_EQ(table[2], 3) << c.line;
    EXPECT_EQ(table[3], 3) << c.line;
    const bool traced = out.find("ligne 2 de Lut.txt refusée") != std::string::npos;
    EXPECT_EQ(traced, !c.taken) << c.line;
  }
}

TEST_F(LookUpTable, FileWithoutAValueGivesTheIdentity) {
  m_folder.Put("Lut.txt", "-5\n300\nabc\n");
  ::testing::internal::CaptureStdout();
  CQV_SensorState::LoadBaseLut(m_folder.Path());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ligne 3 de Lut.txt refusée"), std::string::npos);
  EXPECT_NE(out.find("aucune valeur lisible dans Lut.txt, utilisation de la LUT habituelle"), std::string::npos);
  CQV_SensorState::Lut identity{};
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(CQV_SensorState::BaseLut(), identity);
}

TEST_F(LookUpTable, UnreadableFileGivesTheIdentity) {
  m_folder.Put("Lut.txt", "5\n");
  CQV_SensorState::LoadBaseLut(m_folder.Path());
  ASSERT_EQ(CQV_SensorState::BaseLut()[0], 5);
  // A folder by that name cannot be read as a file.
  std::filesystem::remove(m_folder / "Lut.txt");
  std::filesystem::create_directory(m_folder / "Lut.txt");
  ::testing::internal::CaptureStdout();
  CQV_SensorState::LoadBaseLut(m_folder.Path());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("impossible d'ouvrir Lut.txt, utilisation de la LUT habituelle"), std::string::npos);
  EXPECT_EQ(CQV_SensorState::BaseLut()[0], 0);
  EXPECT_EQ(CQV_SensorState::BaseLut()[255], 255);
}

TEST_F(LookUpTable, MissingFileIsTracedAndGivesTheIdentity) {
  ::testing::internal::CaptureStdout();
  CQV_SensorState::LoadBaseLut(m_folder.Path());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("QVTDV - Erreur : impossible d'ouvrir Lut.txt, utilisation de la LUT habituelle\n"),
            std::string::npos);
  EXPECT_NE(out.find("LUT[252] = 252      LUT[253] = 253      LUT[254] = 254      LUT[255] = 255\n"),
            std::string::npos);
  CQV_SensorState::Lut identity{};
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(CQV_SensorState::BaseLut(), identity);
}

TEST(CommandNames, NameTheCodes) {
  EXPECT_EQ(EcuCommandName(0), L"UNKNOWN");
  EXPECT_EQ(EcuCommandName(4), L"C_SET_EXTERNAL_TRIGGER_DURATION");
  EXPECT_EQ(EcuCommandName(48), L"C_SET_BLUE_LED");
  EXPECT_EQ(EcuCommandName(136), L"CONTINUOUS PEDALE");
  EXPECT_EQ(EcuCommandName(205), L"C_DOS_CMD");
  EXPECT_EQ(EcuCommandName(255), L"E_CMD");
  EXPECT_EQ(EcuCommandName(9), L"");
  EXPECT_EQ(EcuCommandName(46), L"");
  EXPECT_EQ(EcuCommandName(128), L"");
  int named = 0;
  for (int code = 0; code < 256; ++code) named += !EcuCommandName(static_cast<std::uint8_t>(code)).empty();
  EXPECT_EQ(named, 75);
}

}  // namespace
