/*
 * Runs the table-driven edit-field check. CheckEditFields takes each edit and editable combo of a
 * window's template, looks up its row and runs nine typed cases built from the row's rule through
 * CheckCase. CheckCase opens the window through FieldWindow::run and types the case key by key. It
 * reads back what the field actually shows and lets Expect predict, from that shown text rather
 * than from the typed one, whether the rule stores, refuses, blocks or ignores it. After calling
 * use, it checks the stored value, the message, the focus and that the window stayed open;
 * CheckEveryFieldHasARow matches rows against RegisteredEditFields both ways.
 */
#include "EditFieldTest.h"

#include "DialogTemplate.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "Text.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <regex>

namespace uitest {

namespace {

using Kind = FieldRule::Kind;

// name labels the case in the SCOPED_TRACE of CheckEditFields; text is what gets typed.
struct TypedCase {
  const char* name;
  std::wstring text;
};

std::wstring Repeated(std::size_t count, wchar_t c) { return std::wstring(count, c); }

// A value past the rule's range.
std::wstring RangeText(const FieldRule& rule) {
  // A positive rule already refuses 0. With a decimal limit one extra decimal is added, so
  // maxDecimals 2 gives "1.555". Otherwise 1 followed by 39 or 309 zeros lies past the float or
  // double maximum (about 3.4e38 and 1.8e308).
  switch (rule.kind) {
    case Kind::kNumber:
      if (rule.sign == FieldRule::Sign::kPositive) return L"0";
      if (rule.maxDecimals >= 0) return L"1." + Repeated(static_cast<std::size_t>(rule.maxDecimals) + 1, L'5');
      return L"1" + Repeated(rule.singlePrecision ? 39 : 309, L'0');
    // Ten times the upper end, so high 100 gives "1000", which Expect clamps back to "100" rather
    // than refusing.
    case Kind::kCount: return platform::FormatIntW(static_cast<std::int64_t>(rule.high) * 10);
    // One character past maxLength, or 300 characters when the length is unlimited.
    case Kind::kText: return Repeated(rule.maxLength > 0 ? rule.maxLength + 1 : 300, L'A');
    case Kind::kShown: return L"7";
  }
  return {};
}

// A text longer than the field keeps.
std::wstring LongText(const FieldRule& rule) {
  switch (rule.kind) {
    // "1" plus maxLength zeros is one character longer than the field allows; with no limit it is
    // 401 characters.
    case Kind::kNumber: return L"1" + Repeated(rule.maxLength > 0 ? rule.maxLength : 400, L'0');
    case Kind::kCount: return Repeated(30, L'9');
    case Kind::kText: return Repeated(rule.maxLength > 0 ? 3 * rule.maxLength : 1000, L'B');
    case Kind::kShown: return Repeated(300, L'8');
  }
  return {};
}

// A value each kind normally takes, but Expect still judges it: "12.5" under a rule with
// maxDecimals 0 is refused.
std::wstring GoodText(const FieldRule& rule) {
  switch (rule.kind) {
    case Kind::kNumber: return L"12.5";
    case Kind::kCount: return L"70";
    case Kind::kText: return L"Name_1";
    case Kind::kShown: return L"9";
  }
  return {};
}

// The first six cases are the same for every rule; only the last three depend on it.
std::vector<TypedCase> CasesFor(const FieldRule& rule) {
  return {{"empty", L""},
          {"letters", L"abc"},
          {"1e308", L"1e308"},
          {"nan", L"nan"},
          {"-inf", L"-inf"},
          {"a negative value", L"-12.5"},
          {"a value past the range", RangeText(rule)},
          {"a text longer than the field", LongText(rule)},
          {"a good value", GoodText(rule)}};
}

// The default kUnchanged is the kShown outcome; value is only set for kStored and message only for
// kRefused.
struct Outcome {
  enum class Kind { kStored, kRefused, kBlocked, kUnchanged };
  Kind kind = Kind::kUnchanged;
  std::wstring value;    // kStored
  std::wstring message;  // kRefused
};

// Formats the override message, or else the rule's, with the shown text as %s and maxLength as %d.
Outcome Refused(const FieldRule& rule, const std::wstring& shown, const wchar_t* message = nullptr) {
  return {Outcome::Kind::kRefused, {},
          platform::FormatMessage(message != nullptr ? message : rule.message, shown,
                                  static_cast<int>(rule.maxLength))};
}

// The regex admits an optional minus, then digits with an optional point and digits, or a point
// and digits. "1e308", "nan" and "-inf" fail here, while "5." and ".5" pass. from_chars also fails
// on overflow, so "1" followed by 309 zeros gives nullopt.
std::optional<double> PlainDecimal(const std::wstring& text) {
  static const std::wregex kPlain(L"-?([0-9]+\\.?[0-9]*|\\.[0-9]+)");
  if (!std::regex_match(text, kPlain)) return std::nullopt;
  const std::string narrow = platform::WideToUtf8(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  if (error != std::errc() || end != narrow.data() + narrow.size()) return std::nullopt;
  return value;
}

// Counts the characters after the first point: "1.555" gives 3 and "5." gives 0.
int Decimals(const std::wstring& text) {
  const std::size_t point = text.find(L'.');
  return point == std::wstring::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// What the rule does with the text the field shows.
Outcome Expect(const FieldRule& rule, const std::wstring& shown) {
  if (rule.kind == Kind::kShown) return {};
  // An empty field either keeps the button disabled (emptyBlocks) or is refused with the rule's
  // message.
  if (shown.empty()) return rule.emptyBlocks ? Outcome{Outcome::Kind::kBlocked, {}, {}} : Refused(rule, shown);
  if (rule.kind == Kind::kText) {
    // Length is counted in UTF-8 bytes, so a non-ASCII character uses up more than one of
    // maxLength.
    if (rule.maxLength > 0 && platform::WideToUtf8(shown).size() > rule.maxLength) return Refused(rule, shown);
    // The whole text must match. When unusableMessage is null, Refused falls back to rule.message.
    if (!std::regex_match(shown, std::wregex(rule.pattern))) return Refused(rule, shown, rule.unusableMessage);
    return {Outcome::Kind::kStored, shown, {}};
  }
  // For numbers the length is counted in wide characters, not bytes.
  if (rule.maxLength > 0 && shown.size() > rule.maxLength) return Refused(rule, shown);
  std::optional<double> value = PlainDecimal(shown);
  if (!value || !std::isfinite(*value)) return Refused(rule, shown);
  // Counts skip the decimal and sign checks: the value is clamped into low..high and stored in
  // shortest form, so "1000" with high 100 stores "100".
  if (rule.kind == Kind::kCount) return {Outcome::Kind::kStored, ShortestNumber(std::clamp(*value, rule.low, rule.high)), {}};
  // Decimals are counted on the shown text, so "2.50" counts as two decimals even though it stores
  // as "2.5".
  if (rule.maxDecimals >= 0 && Decimals(shown) > rule.maxDecimals) return Refused(rule, shown);
  // A float-kept value past the float maximum is refused. Otherwise it is rounded to float first,
  // so the expected text is that float's shortest form: 0.1 becomes "0.10000000149011612".
  if (rule.singlePrecision) {
    if (std::fabs(*value) > std::numeric_limits<float>::max()) return Refused(rule, shown);
    value = static_cast<float>(*value);
  }
  // The sign is checked after rounding. "-0" passes kNotNegative because -0.0 >= 0.0, but fails
  // kPositive.
  const bool signed_ok = rule.sign == FieldRule::Sign::kAny || (rule.sign == FieldRule::Sign::kNotNegative && *value >= 0.0) ||
                         (rule.sign == FieldRule::Sign::kPositive && *value > 0.0);
  if (!signed_ok) return Refused(rule, shown);
  return {Outcome::Kind::kStored, ShortestNumber(*value), {}};
}

// Edits and combos carrying the kEditable style, in the template's control order.
std::vector<int> EditFieldsOf(const ui::DialogTemplate& dialogTemplate) {
  std::vector<int> ids;
  for (const ui::ControlTemplate& control : dialogTemplate.controls) {
    const bool edit = control.kind == ui::ControlKind::Edit;
    const bool editableCombo = control.kind == ui::ControlKind::ComboBox && (control.style & ui::kEditable) != 0;
    if (edit || editableCombo) ids.push_back(control.id);
  }
  return ids;
}

// Returns the first row matching both ids, or nullptr when there is none.
const FieldRow* FindRow(std::span<const FieldRow> rows, unsigned templateId, int controlId) {
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const FieldRow& row) {
    return row.templateId == templateId && row.controlId == controlId;
  });
  return found == rows.end() ? nullptr : &*found;
}

// Replaces the field's text as a person does: select all, erase, type key by
// key (a read-only or disabled field takes none of it).
void TypeOver(const ui::TemplateDialog& dialog, int id, const std::wstring& text) {
  QWidget* control = Control(dialog, id);
  if (control == nullptr) return;
  // An editable combo receives the keys in its inner line edit, where its text lives.
  if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->lineEdit() != nullptr)
    control = combo->lineEdit();
  // Select-all plus Backspace clears the field through key events, so validators and length limits
  // act as they do for a person.
  QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(control, Qt::Key_Backspace);
  QTest::keyClicks(control, QString::fromStdWString(text));
}

// True when the focus is on the control or inside it, such as the line edit of an editable combo.
bool HoldsFocus(const ui::TemplateDialog& dialog, int id) {
  const QWidget* focus = dialog.GetWindow() != nullptr ? dialog.GetWindow()->focusWidget() : nullptr;
  const QWidget* control = dialog.GetItem(id);
  return focus != nullptr && control != nullptr && (focus == control || control->isAncestorOf(focus));
}

void CheckCase(const FieldWindow& window, const FieldRow& row, const TypedCase& typed) {
  const int id = row.controlId;
  // Records the message boxes answered during the run, so refusals shown as boxes can be checked.
  platform::ScriptedMessageBoxResponder boxes;
  Outcome expected;
  bool ran = false;
  window.run([&](ui::TemplateDialog& dialog) {
    ran = true;
    // Kept to show that a kShown field ignores typing.
    const std::wstring previous = dialog.GetItemText(id);
    TypeOver(dialog, id, typed.text);
    // Read back after typing, because the field may drop keys; the expectation follows what it
    // kept.
    const std::wstring shown = dialog.GetItemText(id);
    expected = Expect(row.rule, shown);
    if (expected.kind == Outcome::Kind::kUnchanged) {
      EXPECT_EQ(shown, previous) << "typing changes nothing";
      return;
    }
    const std::wstring before = window.stored(id);
    // The lifeline watch and the QPointer reveal whether use destroyed the dialog or its window.
    const Lifeline::Watch alive = dialog.Alive();
    const QPointer<QDialog> shownWindow = dialog.GetWindow();
    window.use(dialog, id);
    // A stored value is checked only after run returns, since the window may have been closed by
    // then.
    if (expected.kind == Outcome::Kind::kStored) return;
    // A failed ASSERT here only returns from the lambda; the later checks still run after run.
    ASSERT_TRUE(alive && shownWindow && shownWindow->isVisible()) << "the window stays open";
    EXPECT_EQ(dialog.GetItemText(id), shown) << "with what was typed";
    EXPECT_EQ(window.stored(id), before) << "nothing stored";
    if (expected.kind == Outcome::Kind::kBlocked) {
      EXPECT_TRUE(boxes.Shown().empty()) << "the button stays disabled";
      return;
    }
    // Without a message area, the last box's text must equal the formatted message. With one, that
    // control's text must contain it.
    if (window.messageArea == 0) {
      ASSERT_FALSE(boxes.Shown().empty()) << "a message";
      EXPECT_EQ(boxes.Shown().back().text, expected.message);
    } else {
      EXPECT_NE(dialog.GetItemText(window.messageArea).find(expected.message), std::wstring::npos)
          << platform::WideToUtf8(dialog.GetItemText(window.messageArea));
    }
    EXPECT_TRUE(HoldsFocus(dialog, id)) << "the field has the focus";
  });
  // If run never called work, expected stays kUnchanged and no outcome was checked.
  ASSERT_TRUE(ran) << "the window opened";
  if (expected.kind == Outcome::Kind::kStored) {
    EXPECT_EQ(window.stored(id), expected.value) << "stored exactly as it is used";
  }
}

}  // namespace

// The double's shortest round-trip text, widened from UTF-8.
std::wstring ShortestNumber(double value) { return platform::Utf8ToWide(platform::FormatDoubleShortest(value)); }

// "12.50" becomes "12.5", while "abc" or "1e5" is returned as it stands, since PlainDecimal
// rejects exponents.
std::wstring StoredNumberText(const std::wstring& text) {
  const std::optional<double> value = PlainDecimal(text);
  return value && std::isfinite(*value) ? ShortestNumber(*value) : text;
}

// One entry per edit field, in the order the templates are registered.
std::vector<EditField> RegisteredEditFields() {
  std::vector<EditField> fields;
  for (const ui::DialogTemplate* dialogTemplate : ui::RegisteredDialogTemplates())
    for (int id : EditFieldsOf(*dialogTemplate)) fields.push_back({dialogTemplate->id, id});
  return fields;
}

// Checks both directions: a field with no row, and a row naming no registered field.
void CheckEveryFieldHasARow(std::span<const FieldRow> rows) {
  const std::vector<EditField> fields = RegisteredEditFields();
  for (const EditField& field : fields)
    EXPECT_NE(FindRow(rows, field.templateId, field.controlId), nullptr)
        << "edit " << field.controlId << " of template " << field.templateId << " has no rule";
  for (const FieldRow& row : rows) {
    const bool registered = std::any_of(fields.begin(), fields.end(), [&](const EditField& field) {
      return field.templateId == row.templateId && field.controlId == row.controlId;
    });
    EXPECT_TRUE(registered) << row.window << ", " << row.field << ": no such edit";
  }
}

// An unknown template aborts this check. A field without a row fails and is skipped, and every
// case runs under a trace naming window, field and case.
void CheckEditFields(const FieldWindow& window, std::span<const FieldRow> rows) {
  const ui::DialogTemplate* dialogTemplate = ui::FindDialogTemplate(window.templateId);
  ASSERT_NE(dialogTemplate, nullptr) << window.templateId;
  for (int id : EditFieldsOf(*dialogTemplate)) {
    const FieldRow* row = FindRow(rows, window.templateId, id);
    if (row == nullptr) {
      ADD_FAILURE() << "edit " << id << " of template " << window.templateId << " has no rule";
      continue;
    }
    for (const TypedCase& typed : CasesFor(row->rule)) {
      SCOPED_TRACE(std::string(row->window) + ", " + row->field + ": " + typed.name);
      CheckCase(window, *row, typed);
    }
  }
}

}  // namespace uitest
