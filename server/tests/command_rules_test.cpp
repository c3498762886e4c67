// The requests the server knows: which ids are requests, their names, and
// the payload lengths each accepts (every other length gets no reply).
#include "CommandRules.h"

#include "XeltoProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A payload of the id and the length, zeros but for the bytes given.
Bytes Payload(std::uint8_t id, std::size_t length, const std::map<std::size_t, std::uint8_t>& bytes = {}) {
  // A length of 0 stays an empty vector with no id, which is how the "empty" case is built.
  Bytes payload(length, 0);
  if (length > 0) payload[0] = id;
  // at() throws for an offset beyond the length, so a case that sets a byte outside its payload
  // fails loudly instead of writing past the end.
  for (const auto& [offset, value] : bytes) payload.at(offset) = value;
  return payload;
}

// The zeroed fixed part includes the id at offset 0. The texts are appended byte for byte, so each
// NUL must be inside the string given, as the std::string(ptr, n) forms do.
Bytes WithText(std::uint8_t id, std::size_t fixed, const std::string& texts) {
  Bytes payload(fixed, 0);
  payload[0] = id;
  payload.insert(payload.end(), texts.begin(), texts.end());
  return payload;
}

bool Accepts(const Bytes& payload) { return AcceptsPayloadLength(payload.data(), payload.size()); }

// The request ids are 4 to 36, the listed ids from 38 to 62 and 100 to 104. The pushed ids 37 and
// 105 and the gaps 40, 48, 49 and 51 are left out. Every byte value is checked against that set.
TEST(CommandRulesTest, RequestIds) {
  std::set<int> requests;
  for (int id = 4; id <= 36; ++id) requests.insert(id);
  for (int id : {38, 39, 41, 42, 43, 44, 45, 46, 47, 50, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62})
    requests.insert(id);
  for (int id = 100; id <= 104; ++id) requests.insert(id);
  for (int id = 0; id < 256; ++id) EXPECT_EQ(IsRequest(std::uint8_t(id)), requests.count(id) != 0) << id;
}

// The pushed ids 37 and 105 have names although they are not requests. Ids outside every row, at
// both ends of the byte range and in the gaps, give "Unknown".
TEST(CommandRulesTest, Names) {
  EXPECT_STREQ(CommandName(QV_SOCKET_OPENVIDEOSETTINGWINDOW), "QV_SOCKET_OPENVIDEOSETTINGWINDOW");
  EXPECT_STREQ(CommandName(QV_SOCKET_SETEXTERNALTRIGGERDURATION), "QV_SOCKET_SETEXTERNALTRIGGERDURATION");
  EXPECT_STREQ(CommandName(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT), "QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT");
  EXPECT_STREQ(CommandName(QV_SOCKET_CALLBACK), "QV_SOCKET_CALLBACK");
  EXPECT_STREQ(CommandName(QV_SOCKET_HL_SCAN_FINISHED), "QV_SOCKET_HL_SCAN_FINISHED");
  for (int id : {0, 3, 40, 48, 63, 99, 106, 255}) EXPECT_STREQ(CommandName(std::uint8_t(id)), "Unknown") << id;
}

// Each id here has one length only, counted with the id byte. For id 6, 33 bytes pass and 32 and
// 34 are refused.
TEST(CommandRulesTest, FixedLengths) {
  const std::map<int, std::size_t> fixed = {
      {5, 2},   {6, 33},  {7, 49},   {8, 1},   {9, 4},   {10, 1},  {12, 1},  {13, 1},  {14, 1},  {15, 1},
      {16, 1},  {18, 2},  {19, 2},   {20, 2},  {21, 3},  {22, 1},  {23, 25}, {25, 1},  {26, 2},  {27, 1},
      {28, 1},  {29, 129}, {30, 139}, {31, 1}, {32, 1},  {33, 1},  {35, 5},  {36, 1},  {38, 2},  {39, 1},
      {41, 1},  {42, 2},  {44, 130}, {45, 2},  {46, 2},  {47, 5},  {50, 9},  {52, 1},  {53, 1},  {54, 142},
      {56, 1},  {57, 1},  {60, 5},   {61, 2},  {62, 1},  {101, 1}, {102, 1}, {103, 1}, {104, 1}};
  for (const auto& [id, size] : fixed) {
    SCOPED_TRACE(CommandName(std::uint8_t(id)));
    EXPECT_TRUE(Accepts(Payload(std::uint8_t(id), size)));
    // A 1-byte request has no shorter form that still carries its id. Payload(id, 0) would be the
    // empty vector, so the test skips it.
    if (size > 1) {
      EXPECT_FALSE(Accepts(Payload(std::uint8_t(id), size - 1)));
    }
    EXPECT_FALSE(Accepts(Payload(std::uint8_t(id), size + 1)));
  }
}

TEST(CommandRulesTest, VariableLengths) {
  struct Case {
    const char* what;
    Bytes payload;
    bool accepted;
  };
  // Lengths count the id byte. For id 34 the count is at offset 1 and records of 176 bytes follow
  // 2 header bytes: a count of 2 needs exactly 354 bytes. For id 43, one 72-byte probe with the
  // visible byte gives 75, and an 8-byte diameter makes it 83. For id 55 the count is the 32-bit
  // value at offset 1, and each point adds 24 bytes to a 134-byte header. For id 100 the id and 4
  // reserved bytes give 5, and a 4-byte window makes it 9.
  const Case cases[] = {
      // 11: none or bVisible.
      {"11 none", Payload(11, 1), true},
      {"11 bVisible", Payload(11, 2), true},
      {"11 three bytes", Payload(11, 3), false},
      // 4: machine type, reserved, calibration name, optional language; each text ends inside.
      {"4 name", WithText(4, 6, std::string("a.cal\0", 6)), true},
      {"4 empty name", WithText(4, 6, std::string("\0", 1)), true},
      {"4 name and language", WithText(4, 6, std::string("a.cal\0US\0", 9)), true},
      {"4 no name", Payload(4, 6), false},
      {"4 unterminated name", WithText(4, 6, "a.cal"), false},
      {"4 unterminated language", WithText(4, 6, std::string("a.cal\0US", 8)), false},
      {"4 bytes after the language", WithText(4, 6, std::string("a.cal\0US\0x", 10)), false},
      // 17: a name filling the rest.
      {"17 name", WithText(17, 1, std::string("Default\0", 8)), true},
      {"17 empty name", WithText(17, 1, std::string("\0", 1)), true},
      {"17 no name", Payload(17, 1), false},
      {"17 unterminated", WithText(17, 1, "Default"), false},
      {"17 bytes after the name", WithText(17, 1, std::string("a\0b", 3)), false},
      // 34 and 59: a count and its records.
      {"34 no record", Payload(34, 2), true},
      {"34 two records", Payload(34, 2 + 2 * 176, {{1, 2}}), true},
      {"34 count above its records", Payload(34, 2 + 176, {{1, 2}}), false},
      {"34 a byte more", Payload(34, 3 + 2 * 176, {{1, 2}}), false},
      {"34 no count", Payload(34, 1), false},
      {"59 one extended record", Payload(59, 2 + 208, {{1, 1}}), true},
      {"59 record of the short form", Payload(59, 2 + 176, {{1, 1}}), false},
      // 43: probes, visible, optional diameter.
      {"43 visible", Payload(43, 3 + 72, {{1, 1}}), true},
      {"43 visible and diameter", Payload(43, 11 + 72, {{1, 1}}), true},
      {"43 no visible", Payload(43, 2 + 72, {{1, 1}}), false},
      {"43 half a diameter", Payload(43, 7 + 72, {{1, 1}}), false},
      {"43 a byte more", Payload(43, 12 + 72, {{1, 1}}), false},
      // 55: a point count and its points.
      {"55 no point", Payload(55, 134), true},
      {"55 two points", Payload(55, 134 + 48, {{1, 2}}), true},
      {"55 a point missing", Payload(55, 134 + 24, {{1, 2}}), false},
      {"55 a count beyond any frame", Payload(55, 134, {{1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {4, 0xFF}}), false},
      {"55 short header", Payload(55, 133), false},
      // 100: reserved, optional window.
      {"100 reserved", Payload(100, 5), true},
      {"100 reserved and window", Payload(100, 9), true},
      {"100 part of a window", Payload(100, 7), false},
      {"100 nothing", Payload(100, 1), false},
      // Pushed ids and ids without a row are never accepted.
      {"37", Payload(37, 2), false},
      {"105", Payload(105, 5), false},
      {"40", Payload(40, 1), false},
      {"empty", Bytes{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Accepts(c.payload), c.accepted) << c.what;
}

TEST(CommandRulesTest, TailsOfThePositioningWindows) {
  // The tail lengths of id 24 are the ends of its fields: none, bVisible (1), frequency (2), the
  // 8-byte diameter (10), editing (11), buttons (12), the 4-byte parent (16), bAuto (17) and
  // direction (18).
  const std::set<std::size_t> shortTails = {0, 1, 2, 10, 11, 12, 16, 17, 18};
  // The extended form takes only the tails that reach at least the parent.
  const std::set<std::size_t> extendedTails = {16, 17, 18};
  for (const std::uint8_t records : {0, 1, 3}) {
    for (std::size_t tail = 0; tail <= 20; ++tail) {
      SCOPED_TRACE("records " + std::to_string(records) + ", tail " + std::to_string(tail));
      // The count sits at offset 2 after 3 header bytes. With 3 records and a tail of 10, id 24
      // gets 3 + 528 + 10 = 541 bytes and is accepted. Id 58 with 208-byte records gets 637 bytes
      // and is refused.
      EXPECT_EQ(Accepts(Payload(24, 3 + 176 * records + tail, {{2, records}})), shortTails.count(tail) != 0);
      EXPECT_EQ(Accepts(Payload(58, 3 + 208 * records + tail, {{2, records}})), extendedTails.count(tail) != 0);
    }
  }
  EXPECT_FALSE(Accepts(Payload(24, 2))) << "no count";
  // A count of 2 with room for one record fails whatever the tail, because 179 bytes is 3 + 176
  // with a tail of 0.
  EXPECT_FALSE(Accepts(Payload(24, 3 + 176, {{2, 2}}))) << "fewer records than counted";
}

}  // namespace
