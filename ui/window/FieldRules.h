// FieldRules: what a value typed into a dialog's edit must be before the
// dialog takes it. Every edit of the kit's windows is read through one of
// these rules (TemplateDialog::ReadNumberItem, ReadTextItem): a value is
// taken exactly as it will be used, or refused with a message and the edit
// focused, the dialog keeping everything as it was. No text is read as 0
// because it holds letters, and no value is taken that its store cannot
// keep.
#pragma once

#include "FileUtils.h"
#include "RegistrySettings.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace ui {

// A number field. A number is written the plain decimal way: an optional
// minus sign, then digits with at most one decimal point, at least one digit
// ("12", "-0.5", ".5", "3."); no exponent, no plus sign, no spaces. Its value
// must be finite.
struct NumberFieldRule {
  enum class Sign { kAny, kNotNegative, kPositive };
  Sign sign = Sign::kAny;
  // Kept as a float: the value must stay finite once rounded to one, and is
  // taken rounded.
  bool singlePrecision = false;
  // An empty field reads as 0.
  bool emptyIsZero = false;
  // Digits after the decimal point that the store keeps; -1: any number.
  int maxDecimals = -1;
  // Characters of text the store keeps; 0: any number.
  std::size_t maxLength = 0;
  // The refusal's text, "%s" standing for the field's text.
  unsigned messageId = IDS_NOT_A_VALID_NUMBER;
};

// The characters of a setting's text that the settings store keeps.
inline constexpr std::size_t kSettingTextLength = kMaxWrittenTextLength - 1;

// A sphere's diameter in millimetres, kept as the text of a setting (the
// positioning and touch-probe windows' "Sphere diameter").
inline constexpr NumberFieldRule kSphereDiameterRule{.sign = NumberFieldRule::Sign::kPositive,
                                                     .maxLength = kSettingTextLength};

// The value of a field's text under the rule (rounded to single precision
// when the rule keeps a float); nothing when the rule refuses the text.
std::optional<double> ReadNumberText(std::wstring_view text, const NumberFieldRule& rule);

// A text field: at most maxBytes bytes of UTF-8 (what the record or file
// holds), and only texts that isUsable accepts.
// The refusals' texts have "%s" for the text and "%d" for maxBytes.
struct TextFieldRule {
  std::size_t maxBytes = 0;  // 0: any length
  unsigned tooLongMessageId = 0;
  bool (*isUsable)(std::wstring_view text) = nullptr;  // null: any text
  unsigned unusableMessageId = 0;
};

enum class TextRefusal { kNone, kTooLong, kUnusable };

// Why the rule refuses the text, kNone when it takes it.
TextRefusal CheckText(std::wstring_view text, const TextFieldRule& rule);

}  // namespace ui
