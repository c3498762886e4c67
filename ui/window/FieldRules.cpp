/*
 * Validates what is typed into fields. A number text passes, in order, a length limit, a
 * plain-decimal syntax check, a decimal-place limit, finite parsing, an optional float range check
 * with rounding, and a sign rule. A text is checked against a UTF-8 byte limit and then an
 * optional predicate.
 */
#include "FieldRules.h"

#include "Text.h"

#include <cmath>
#include <limits>

namespace ui {

namespace {

// An optional minus sign, digits with at most one point, at least one digit;
// the number of digits after the point in `decimals`.
bool IsPlainDecimal(std::wstring_view text, int& decimals) {
  // With the sign stripped first, "-" alone fails for lack of a digit and "--1" fails on the
  // second minus.
  if (!text.empty() && text.front() == L'-') text.remove_prefix(1);
  bool digit = false;
  bool point = false;
  decimals = 0;
  for (const wchar_t c : text) {
    if (c == L'.') {
      if (point) return false;
      point = true;
    } else if (c >= L'0' && c <= L'9') {
      digit = true;
      if (point) ++decimals;
    } else {
      return false;
    }
  }
  // "." gives false, "3." gives true with 0 decimals, and ".5" gives true with 1.
  return digit;
}

bool HasSign(double value, NumberFieldRule::Sign sign) {
  switch (sign) {
    case NumberFieldRule::Sign::kAny: return true;
    case NumberFieldRule::Sign::kNotNegative: return value >= 0.0;
    case NumberFieldRule::Sign::kPositive: return value > 0.0;
  }
  // Reached only for a value outside the enum's three cases, which is refused.
  return false;
}

}  // namespace

std::optional<double> ReadNumberText(std::wstring_view text, const NumberFieldRule& rule) {
  // Without emptyIsZero, an empty text falls through and fails IsPlainDecimal.
  if (text.empty() && rule.emptyIsZero) return 0.0;
  // Counts wide characters, the minus sign included.
  if (rule.maxLength > 0 && text.size() > rule.maxLength) return std::nullopt;
  int decimals = 0;
  if (!IsPlainDecimal(text, decimals)) return std::nullopt;
  if (rule.maxDecimals >= 0 && decimals > rule.maxDecimals) return std::nullopt;
  double value = 0.0;
  if (!platform::ParseDouble(platform::WideToUtf8(text), value) || !std::isfinite(value)) return std::nullopt;
  if (rule.singlePrecision) {
    // Checked before the conversion, which is undefined outside the range.
    if (std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    // The sign is checked after rounding, so a tiny positive text that rounds to 0.0f is then
    // refused by kPositive.
    value = static_cast<float>(value);
  }
  if (!HasSign(value, rule.sign)) return std::nullopt;
  return value;
}

TextRefusal CheckText(std::wstring_view text, const TextFieldRule& rule) {
  // Counts UTF-8 bytes, not characters: "é" counts 2.
  if (rule.maxBytes > 0 && platform::WideToUtf8(text).size() > rule.maxBytes) return TextRefusal::kTooLong;
  if (rule.isUsable != nullptr && !rule.isUsable(text)) return TextRefusal::kUnusable;
  return TextRefusal::kNone;
}

}  // namespace ui
