/*
 * Converts a CQV_String's wide text to numbers and splits it as a path through the platform
 * scanners; each conversion returns false on failure.
 */
#include "CQV_String.h"

#include "Files.h"
#include "Text.h"

#include <cfloat>
#include <climits>
#include <cmath>

bool CQV_String::ToDouble(double& value) const {
  double parsed = 0;
  const platform::NumberScan scan = platform::ScanDouble(std::wstring_view(*this), parsed);
  // Overflow of either sign, and the texts "inf" and "nan", give no number.
  if (!scan.matched || scan.overflow || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool CQV_String::ToFloat(float& value) const {
  double parsed = 0;
  // A finite double beyond float range, such as 1e39, is refused rather than turned into infinity.
  if (!ToDouble(parsed) || std::fabs(parsed) > FLT_MAX) return false;
  value = static_cast<float>(parsed);
  return true;
}

bool CQV_String::ToInt(int& value) const {
  std::int64_t parsed = 0;
  // Scanning as 64-bit catches values such as 3000000000; exactly INT_MAX or INT_MIN also returns
  // false, with value set to that limit.
  if (!platform::ScanInt64(std::wstring_view(*this), parsed).matched) return false;
  // A 32-bit conversion saturates, so its limits stand for an overflow.
  if (parsed >= INT_MAX) {
    value = INT_MAX;
    return false;
  }
  if (parsed <= INT_MIN) {
    value = INT_MIN;
    return false;
  }
  value = static_cast<int>(parsed);
  return true;
}

bool CQV_String::IsNumber() const {
  if (empty()) return false;
  // A lone "-" or "." passes without any parse.
  if (size() == 1 && (front() == L'-' || front() == L'.')) return true;
  double d = 0;
  int n = 0;
  if (!ToDouble(d) && !ToInt(n)) return false;
  // Every character after an optional leading minus must also be a digit or a dot, so "1e5" is
  // refused even though it parses.
  for (std::size_t i = (front() == L'-') ? 1 : 0; i < size(); ++i) {
    const wchar_t c = (*this)[i];
    if ((c < L'0' || c > L'9') && c != L'.') return false;
  }
  return true;
}

void CQV_String::SplitPath(std::wstring& directory, std::wstring& name, std::wstring& extension) const {
  const platform::PathParts parts = platform::SplitPath(platform::WideToUtf8(*this));
  // A drive-only directory such as "C:" is dropped; an empty part leaves its output unchanged.
  const bool driveOnly = parts.directory.size() == 2 && parts.directory[1] == ':';
  if (!parts.directory.empty() && !driveOnly) directory = platform::Utf8ToWide(parts.directory);
  if (!parts.name.empty()) name = platform::Utf8ToWide(parts.name);
  if (!parts.extension.empty()) extension = platform::Utf8ToWide(parts.extension);
}
