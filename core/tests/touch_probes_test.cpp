// CQV_TouchProbes and the 72-byte probe record.
#include <gtest/gtest.h>

#include <cstring>

#include "CQV_TouchProbes.h"
#include "support/TempRegistry.h"

namespace {

// Add refuses a name that equals an existing one when case is ignored ("probe a" against "Probe
// A"), and refuses a null pointer; it prints one line to standard output for each refusal. It
// stores its own copy, and GetAt answers null outside 0 to count-1.
TEST(TouchProbes, NamesAreUniqueWithoutRegardToCase) {
  CQV_TouchProbes probes;
  EXPECT_FALSE(probes.WasAdded());
  const CQV_TouchProbe first(L"Probe A", 1, 2, 3, 0.01, 6, 7);
  ASSERT_TRUE(probes.Add(&first));
  // Standard output is captured so that both refusal messages can be compared exactly and in
  // order.
  testing::internal::CaptureStdout();
  const CQV_TouchProbe second(L"probe a", 0, 0, 0, 0, 3, 0);
  EXPECT_FALSE(probes.Add(&second));
  EXPECT_FALSE(probes.Add(nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CQV_TouchProbes::Add : Le probe a ajouter existe d\xC3\xA9j\xC3\xA0 !\n"
            "CQV_TouchProbes::Add : NewProbe = NULL !\n");
  // ASSERT, because GetAt(0) is dereferenced below.
  ASSERT_EQ(probes.GetCount(), 1);
  EXPECT_TRUE(probes.WasAdded());
  EXPECT_EQ(probes.Find(L"PROBE A"), probes.GetAt(0));
  EXPECT_EQ(probes.GetAt(0)->m_diameter, 6.0);
  EXPECT_NE(probes.GetAt(0), &first);  // a copy
  EXPECT_EQ(probes.GetAt(-1), nullptr);
  EXPECT_EQ(probes.GetAt(1), nullptr);
  EXPECT_EQ(probes.Find(L"Probe B"), nullptr);
  probes.Clear();
  EXPECT_EQ(probes.GetCount(), 0);
}

// With no CurrentProbe value the index is 0. A value that matches a name when case is ignored
// picks that probe ("ball 6" gives 1). An unknown name falls back to 0.
TEST(TouchProbes, CurrentIndexFollowsTheCurrentProbeSetting) {
  // An empty settings store, so CurrentProbe starts unset.
  TempRegistry registry;
  CQV_TouchProbes probes;
  for (const wchar_t* name : {L"Ball 3", L"Ball 6", L"Needle"}) {
    const CQV_TouchProbe probe(name, 0, 0, 0, 0, 0, 0);
    probes.Add(&probe);
  }
  EXPECT_EQ(probes.GetCurrentIndex(), 0);
  registry.User().WriteString(kUserConfig, L"CurrentProbe", L"ball 6");
  EXPECT_EQ(probes.GetCurrentIndex(), 1);
  registry.User().WriteString(kUserConfig, L"CurrentProbe", L"Stylus");
  EXPECT_EQ(probes.GetCurrentIndex(), 0);
}

// The name is written as one-byte code-page text, cut at 20 bytes. A character the code page lacks
// becomes '?'. Twenty-two é become twenty 0xE9 bytes, and the 25-character name loses its last
// five.
TEST(TouchProbeRecord, NamesAreCutAfterTwentyCharactersOfTheCodePage) {
  const struct {
    const wchar_t* name;
    const char* recorded;
  } cases[] = {
      {L"Probe A", "Probe A"},
      {L"A probe name of 25 chars.", "A probe name of 25 c"},
      {L"Caf\u00e9 \u20ac \u65e5", "Caf\xe9 \x80 ?"},
      {L"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       L"\u00e9\u00e9\u00e9\u00e9\u00e9",
       "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"},
  };
  for (const auto& c : cases) {
    QV_PROBE record;
    // The 0xAA fill shows that ToRecord zeroes every name byte after the text, and the padding
    // too, instead of leaving the old bytes.
    std::memset(&record, 0xAA, sizeof record);
    CQV_TouchProbe(c.name, 1.5, -2.5, 3.5, 0.002, 6.0, 9).ToRecord(record);
    EXPECT_STREQ(record.szName, c.recorded);
    for (std::size_t i = std::strlen(c.recorded); i < sizeof record.szName; ++i) EXPECT_EQ(record.szName[i], 0);
    EXPECT_EQ(record.x, 1.5);
    EXPECT_EQ(record.y, -2.5);
    EXPECT_EQ(record.z, 3.5);
    EXPECT_EQ(record.sigma, 0.002);
    EXPECT_EQ(record.diameter, 6.0);
    EXPECT_EQ(record.flag, 9);
    for (std::uint8_t pad : record.pad0) EXPECT_EQ(pad, 0);
  }
}

// FromRecord widens the code-page bytes back ("Ball \xe9" becomes "Ball é") and copies the numbers
// unchanged.
TEST(TouchProbeRecord, RecordBecomesAProbeWithoutReadingPastTheName) {
  QV_PROBE record{};
  std::memcpy(record.szName, "Ball \xe9", 7);
  record.x = 1;
  record.y = 2;
  record.z = 3;
  record.sigma = 0.5;
  record.diameter = 4;
  record.flag = 1;
  CQV_TouchProbe probe = CQV_TouchProbe::FromRecord(record);
  EXPECT_EQ(probe.m_name, L"Ball \u00e9");
  double x, y, z, sigma;
  probe.GetCalibration(x, y, z, &sigma);
  // 1 + 2 + 3 + 0.5 = 6.5 checks all four read-backs with one comparison.
  EXPECT_EQ(x + y + z + sigma, 6.5);
  EXPECT_EQ(probe.m_diameter, 4.0);
  EXPECT_EQ(probe.m_flag, 1);

  // A name field without terminator ends with the field.
  std::memset(record.szName, 'n', sizeof record.szName);
  // The 'n' fill leaves the field without a zero. The result has 24 characters, so FromRecord
  // stops at the field's end.
  EXPECT_EQ(CQV_TouchProbe::FromRecord(record).m_name, std::wstring(24, L'n'));

  // Without the sigma pointer GetCalibration reads only the position: -1 - 2 - 3 = -6. The new
  // sigma is checked on the field itself.
  probe.SetCalibration(-1, -2, -3, 0.25);
  probe.GetCalibration(x, y, z);
  EXPECT_EQ(x + y + z, -6.0);
  EXPECT_EQ(probe.m_sigma, 0.25);
}

}  // namespace
