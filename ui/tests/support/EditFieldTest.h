// The table-driven check of the windows' edit fields. Every edit (and
// editable combo box) of every registered template has a row saying what
// the field takes; each window types the cases of its fields' rules key by
// key through the event loop and uses the value as a person does. A value
// is then either stored exactly as the rule reads it, or refused with the
// field's message, the edit focused, the window open with what was typed
// and the stored value as it was. GUI thread only.
#pragma once

#include "TemplateDialog.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace uitest {

// What a field does with its text, as the windows' descriptions give it.
struct FieldRule {
  enum class Kind {
    kNumber,  // a plain decimal number (minus, digits, one point), finite; refused otherwise
    kCount,   // typed with digits only; a count outside low..high is brought to its nearer end
    kText,    // a text of at most maxLength bytes of UTF-8 that `pattern` matches whole
    kShown,   // shows values: what is typed changes nothing
  };
  enum class Sign { kAny, kNotNegative, kPositive };
  Kind kind = Kind::kNumber;
  Sign sign = Sign::kAny;
  bool singlePrecision = false;  // kept as a float
  int maxDecimals = -1;          // -1: any number of decimals
  std::size_t maxLength = 0;     // 0: any length
  double low = 0.0, high = 0.0;  // kCount
  const wchar_t* pattern = L".*";  // kText (ECMAScript)
  // The refusal's text ("%s" the field's text, "%d" maxLength); a text
  // the pattern refuses has its own.
  const wchar_t* message = L"%s is not a valid number";
  const wchar_t* unusableMessage = nullptr;
  // The window's button stays disabled while the field is empty.
  bool emptyBlocks = false;
};

struct FieldRow {
  unsigned templateId;
  int controlId;
  const char* window;
  const char* field;
  FieldRule rule;
};

// The (template, control) of every edit and editable combo box of the
// registered templates.
struct EditField {
  unsigned templateId;
  int controlId;
};
std::vector<EditField> RegisteredEditFields();

// Fails for each registered edit field that has no row, and for each row
// whose field no registered template has.
void CheckEveryFieldHasARow(std::span<const FieldRow> rows);

// A window whose fields are checked.
struct FieldWindow {
  unsigned templateId;
  // Opens the window, runs `work` on it (inside a modal window's loop) and
  // closes what is left of it.
  std::function<void(const std::function<void(ui::TemplateDialog&)>& work)> run;
  // Uses the value of field `id` as a person does (the other fields keep
  // values the window takes).
  std::function<void(ui::TemplateDialog&, int id)> use;
  // The value kept for field `id`: a number in its shortest form, or the
  // text; empty when none is kept.
  std::function<std::wstring(int id)> stored;
  // The control that shows refusals (0: they come as message boxes).
  int messageArea = 0;
};

// Types each case into each field of the window that has a row (the
// window's template gives the fields), uses it, and checks the outcome the
// rule gives. The cases: empty, letters, 1e308, nan, -inf, a negative
// value, a value past the rule's range, a text longer than the field, a
// good value.
void CheckEditFields(const FieldWindow& window, std::span<const FieldRow> rows);

// A stored number's text in the form stored() answers: the shortest form of
// a plain decimal, any other text as it stands.
std::wstring StoredNumberText(const std::wstring& text);
std::wstring ShortestNumber(double value);

}  // namespace uitest
