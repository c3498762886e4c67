// The kit's wide string: std::wstring with number parsing and path splitting.
//
// Numbers are read with the "C" conventions whatever the locale: leading white
// space and one sign, then the longest number prefix.
#pragma once

#include <string>
#include <string_view>

class CQV_String : public std::wstring {
 public:
  using std::wstring::wstring;
  CQV_String() = default;
  CQV_String(const std::wstring& text) : std::wstring(text) {}
  CQV_String(std::wstring&& text) : std::wstring(std::move(text)) {}
  explicit CQV_String(std::wstring_view text) : std::wstring(text) {}

  // False unless the text starts with a number; then the value is stored and
  // the answer is true, except that a result out of the double range (of
  // either sign) or not finite answers false and leaves the value unchanged.
  bool ToDouble(double& value) const;
  // The same for a float: a value beyond the float range answers false.
  bool ToFloat(float& value) const;
  // False unless the text starts with an integer. The value, limited to the
  // 32-bit range, is stored; the answer is false when it equals the largest
  // or the smallest 32-bit value (taken as overflow), else true.
  bool ToInt(int& value) const;
  // True for "-" and "."; otherwise true when ToDouble or ToInt succeeds and,
  // after an optional leading minus sign, every character is a digit or a dot.
  bool IsNumber() const;

  // Splits a path ('\' and '/' both separate) into the drive and directory
  // (ending with its separator), the name without extension and the extension
  // with its dot. Each output is assigned only when its part is not empty; a
  // drive without a directory counts as empty.
  void SplitPath(std::wstring& directory, std::wstring& name, std::wstring& extension) const;
};
