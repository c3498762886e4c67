#include "CQV_String.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>

namespace {

TEST(CQV_String, ToDouble) {
  struct Case { const wchar_t* text; bool ok; double value; };
  // The value 1e-999 underflows to 0 and still succeeds, and 12abc gives its leading 12.
  const Case cases[] = {
      {L"12.5", true, 12.5},      {L"  -3e2", true, -300},  {L"12abc", true, 12},
      {L"+0.25", true, 0.25},     {L".5", true, 0.5},       {L"1e-999", true, 0},
      {L"1e999", false, 7},       {L"-1e999", false, 7},    // overflow of either sign fails
      {L"inf", false, 7},         {L"-infinity", false, 7}, {L"nan", false, 7},
      {L"abc", false, 7},         {L"", false, 7},          {L"-", false, 7},
      {L".", false, 7},           {L"--1", false, 7},       {L"\u0661", false, 7},  // Arabic-Indic one
  };
  for (const Case& c : cases) {
    double v = 7;
    EXPECT_EQ(CQV_String(c.text).ToDouble(v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(CQV_String, ToFloat) {
  struct Case { const wchar_t* text; bool ok; float value; };
  // 3.4e38 is within float range and succeeds, while 1e39 is beyond it and fails, even though a
  // double could hold it.
  const Case cases[] = {
      {L"0.1", true, 0.1f},   {L"3.4e38", true, 3.4e38f}, {L"-3.4e38", true, -3.4e38f},
      {L"1e39", false, 7.f},  {L"-1e39", false, 7.f},     {L"1e999", false, 7.f},
      {L"1e-50", true, 0.f},  {L"x", false, 7.f},
  };
  for (const Case& c : cases) {
    float v = 7.f;
    EXPECT_EQ(CQV_String(c.text).ToFloat(v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(CQV_String, ToInt) {
  struct Case { const wchar_t* text; bool ok; int value; };
  // Overflow stores the clamped value INT_MAX or INT_MIN and returns false, while input with no
  // digits leaves the sentinel 5 untouched.
  const Case cases[] = {
      {L"12abc", true, 12},
      {L"2147483647", false, INT_MAX},  // the largest value counts as overflow, and is stored
      {L"2147483646", true, 2147483646},
      {L"-2147483648", false, INT_MIN},
      {L"-2147483647", true, -2147483647},
      {L"4294967296", false, INT_MAX},  // beyond 32 bits, although a Linux long holds it
      {L"-99999999999999999999999", false, INT_MIN},
      {L"  +42", true, 42},
      {L"12.9", true, 12},
      {L"abc", false, 5},
      {L"", false, 5},
      {L"-", false, 5},
  };
  for (const Case& c : cases) {
    int v = 5;
    EXPECT_EQ(CQV_String(c.text).ToInt(v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(CQV_String, IsNumber) {
  struct Case { const wchar_t* text; bool number; };
  // Only digits, dots and a minus at the front are accepted, so "-" and "1.2.3" pass. An exponent,
  // a plus sign, spaces or a minus elsewhere fail, and the 11-digit row shows there is no range
  // check.
  const Case cases[] = {
      {L"-", true},     {L".", true},      {L"", false},      {L"-12.5", true},
      {L"12-", false},  {L"1.2.3", true},  {L"1e5", false},   {L"+5", false},
      {L" 5", false},   {L"5 ", false},    {L"abc", false},   {L"--", false},
      {L"0", true},     {L"-.5", true},    {L"1e999", false}, {L"99999999999", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CQV_String(c.text).IsNumber(), c.number) << c.text;
}

TEST(CQV_String, NumbersIgnoreTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  double d = 0;
  EXPECT_TRUE(CQV_String(L"1.5").ToDouble(d));
  EXPECT_EQ(d, 1.5);
  EXPECT_TRUE(CQV_String(L"1,5").ToDouble(d));
  EXPECT_EQ(d, 1.0);
  // Restores the C locale so later tests parse as before.
  std::setlocale(LC_ALL, "C");
}

TEST(CQV_String, SplitPathAssignsOnlyThePartsPresent) {
  struct Case { const wchar_t* path; const wchar_t* dir; const wchar_t* name; const wchar_t* ext; };
  // Outputs that are not written keep their <dir>, <name> or <ext> markers, so each row shows
  // which parts were assigned. Both separators count, and a dot before the last separator does not
  // start an extension.
  const Case cases[] = {
      {L"C:\\Hardware\\Calibration\\QV5.cal", L"C:\\Hardware\\Calibration\\", L"QV5", L".cal"},
      {L"/home/user/scan.taz", L"/home/user/", L"scan", L".taz"},
      {L"QV5.cal", L"<dir>", L"QV5", L".cal"},        // bare name: directory left as it was
      {L"C:QV5.cal", L"<dir>", L"QV5", L".cal"},      // a drive without a directory counts as empty
      {L"a/b.c\\d", L"a/b.c\\", L"d", L"<ext>"},
      {L"archive.tar.gz", L"<dir>", L"archive.tar", L".gz"},
      {L"folder/", L"folder/", L"<name>", L"<ext>"},
      {L"", L"<dir>", L"<name>", L"<ext>"},
      {L"caf\u00e9/\u65e5.txt", L"caf\u00e9/", L"\u65e5", L".txt"},
  };
  for (const Case& c : cases) {
    std::wstring dir = L"<dir>", name = L"<name>", ext = L"<ext>";
    CQV_String(c.path).SplitPath(dir, name, ext);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

TEST(CQV_String, BehavesAsAWideString) {
  CQV_String s(L"abc");
  s += L"def";
  // A CQV_String binds to a const std::wstring reference, so it can be passed wherever a wide
  // string is expected.
  const std::wstring& plain = s;
  EXPECT_EQ(plain, L"abcdef");
  CQV_String copy = s;
  EXPECT_EQ(copy.size(), 6u);
}

}  // namespace
