/*
 * Lists the calibration folder's regular files whose names match a pattern of literal characters
 * and '*', comparing both in lower case, and returns them as wide strings sorted by their UTF-8
 * bytes.
 */
#include "CalibrationFolder.h"

#include "CQV_Mire.h"
#include "Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

bool MatchesFilePattern(std::wstring_view name, std::wstring_view pattern) {
  const std::wstring lowerName = platform::ToLowerWide(name);
  const std::wstring lowerPattern = platform::ToLowerWide(pattern);
  // Classic wildcard walk: remember the last '*' and retry from there.
  std::size_t n = 0, p = 0, star = std::wstring::npos, resume = 0;
  while (n < lowerName.size()) {
    if (p < lowerPattern.size() && lowerPattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < lowerPattern.size() && lowerPattern[p] == lowerName[n]) {
      ++p;
      ++n;
    } else if (star != std::wstring::npos) {
      // Example with pattern "a*c" and name "abxc": after 'a' and '*', the 'c' fails on 'b' and
      // then on 'x', each failure moving the retry point one character on, and finally matches the
      // last 'c'.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < lowerPattern.size() && lowerPattern[p] == L'*') ++p;
  return p == lowerPattern.size();
}

std::vector<std::wstring> ListCalibrationFiles(std::wstring_view pattern) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(CQV_Mire::Folder(), error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::string name = it->path().filename().string();
    if (MatchesFilePattern(platform::Utf8ToWide(name), pattern)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  std::vector<std::wstring> wide;
  wide.reserve(names.size());
  for (const std::string& name : names) wide.push_back(platform::Utf8ToWide(name));
  return wide;
}
