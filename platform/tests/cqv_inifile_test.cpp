/*
 * Checks that CQV_IniFile reads values from the file whose name it is given. Lookups made before a
 * name is set give an empty string. Section and key names match without regard to case,
 * surrounding quotes are removed, and lines starting with a semicolon are ignored.
 */
#include "CQV_IniFile.h"

#include "TempFolder.h"
#include "Text.h"

#include <gtest/gtest.h>

namespace {

TEST(CQV_IniFile, ReadsValuesOfTheFileItHolds) {
  TempFolder folder;
  const std::string path = folder.Put("QV_Ident.ini",
                                      "[TDV-700]\r\n"
                                      "MINDATA = 120\r\n"
                                      "; NMAXITERA=5\r\n"
                                      "EPSILON=\"1e-6\"\r\n"
                                      "LONG=" + std::string(600, 'x') + "\r\n");
  CQV_IniFile ini;
  EXPECT_TRUE(ini.GetFileName().empty());
  // The output is pre-filled so the test shows that a failed lookup clears it rather than leaving
  // it as it was.
  std::wstring value = L"old";
  ini.GetString(L"TDV-700", L"MINDATA", value);  // no file yet
  EXPECT_EQ(value, L"");

  ini.SetFileName(platform::Utf8ToWide(path));
  ini.GetString(L"tdv-700", L"mindata", value);
  EXPECT_EQ(value, L"120");
  ini.GetString(L"TDV-700", L"EPSILON", value);
  EXPECT_EQ(value, L"1e-6");
  ini.GetString(L"TDV-700", L"NMAXITERA", value);
  EXPECT_EQ(value, L"");
  ini.GetString(L"Other", L"MINDATA", value);
  EXPECT_EQ(value, L"");
  ini.GetString(L"TDV-700", L"LONG", value);
  // A 600-character value comes back as its first 511 characters.
  EXPECT_EQ(value, std::wstring(511, L'x'));
}

}  // namespace
