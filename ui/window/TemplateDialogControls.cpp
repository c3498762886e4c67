// TemplateDialog: the controls addressed by their ids.
#include "DialogControls.h"
#include "TemplateDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

namespace ui {

namespace {

// Copies exactly text.size() wide characters, so a view without a terminating null converts
// correctly.
QString ToQString(std::wstring_view text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Every accessor goes through this lookup, so an id with no entry in m_controls gets null and the
// setters then do nothing.
QWidget* TemplateDialog::GetItem(int id) const {
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : found->second;
}

void TemplateDialog::SetItemText(int id, std::wstring_view text) {
  if (QWidget* control = GetItem(id)) SetControlText(control, ToQString(text));
}

std::wstring TemplateDialog::GetItemText(int id) const {
  const QWidget* control = GetItem(id);
  return control != nullptr ? ControlText(control).toStdWString() : std::wstring();
}

void TemplateDialog::CheckItem(int id, bool checked) {
  if (QWidget* control = GetItem(id)) SetControlChecked(control, checked);
}

// No null check here: an unknown id reaches the helper as a null control.
bool TemplateDialog::IsItemChecked(int id) const { return IsControlChecked(GetItem(id)); }

void TemplateDialog::EnableItem(int id, bool enable) {
  if (QWidget* control = GetItem(id)) control->setEnabled(enable);
}

bool TemplateDialog::IsItemEnabled(int id) const {
  const QWidget* control = GetItem(id);
  return control != nullptr && control->isEnabled();
}

void TemplateDialog::ShowItem(int id, bool show) {
  if (QWidget* control = GetItem(id)) control->setVisible(show);
}

bool TemplateDialog::IsItemShown(int id) const {
  const QWidget* control = GetItem(id);
  // Uses isHidden rather than isVisible, so a control in a window not yet shown still counts as
  // shown unless it was hidden itself.
  return control != nullptr && !control->isHidden();
}

void TemplateDialog::FocusItem(int id) {
  QWidget* control = GetItem(id);
  if (control == nullptr) return;
  control->setFocus();
  // An editable combo box selects the text of its own line edit and a line edit selects all of its
  // text; other controls only take the focus.
  if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->lineEdit() != nullptr)
    combo->lineEdit()->selectAll();
  else if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->selectAll();
}

std::optional<double> TemplateDialog::ReadNumberItem(int id, const NumberFieldRule& rule) {
  const std::wstring text = GetItemText(id);
  // A text the rule takes is answered at once; otherwise the refused text fills the message's
  // placeholder.
  if (const std::optional<double> value = ReadNumberText(text, rule)) return value;
  // The box lets other code run: the dialog may go meanwhile.
  if (Ask(rule.messageId, platform::MB_OK | platform::MB_ICONWARNING, text)) FocusItem(id);
  return std::nullopt;
}

std::optional<std::wstring> TemplateDialog::ReadTextItem(int id, const TextFieldRule& rule) {
  const std::wstring text = GetItemText(id);
  const TextRefusal refusal = CheckText(text, rule);
  if (refusal == TextRefusal::kNone) return text;
  // A too-long text gets the rule's too-long message and any other refusal the unusable-text one;
  // both receive the text and maxBytes as placeholders.
  const unsigned message = refusal == TextRefusal::kTooLong ? rule.tooLongMessageId : rule.unusableMessageId;
  if (Ask(message, platform::MB_OK | platform::MB_ICONWARNING, text, static_cast<int>(rule.maxBytes))) FocusItem(id);
  return std::nullopt;
}

bool TemplateDialog::SubclassItem(int id, QWidget* replacement) {
  QWidget* control = GetItem(id);
  if (control == nullptr || replacement == nullptr) return false;
  // The replacement takes the old control's parent, name, geometry, enabled state and stacking
  // place, so it sits exactly where the old control was.
  replacement->setParent(control->parentWidget());
  replacement->setObjectName(control->objectName());
  replacement->setGeometry(control->geometry());
  replacement->setEnabled(control->isEnabled());
  replacement->stackUnder(control);
  replacement->setVisible(!control->isHidden());
  // The map points at the replacement before the old control is deleted, so GetItem never answers
  // a deleted widget.
  m_controls[id] = replacement;
  delete control;
  return true;
}

int TemplateDialog::ListAdd(int id, std::wstring_view text) {
  QWidget* list = GetItem(id);
  // Answers -1 for an unknown id without calling the helper; otherwise the helper decides the
  // index.
  return list != nullptr ? ListAddText(list, ToQString(text)) : -1;
}

void TemplateDialog::ListClear(int id) {
  if (QWidget* list = GetItem(id)) ListClearAll(list);
}

bool TemplateDialog::ListDelete(int id, int index) { return ListDeleteEntry(GetItem(id), index); }

int TemplateDialog::ListCount(int id) const { return ListEntryCount(GetItem(id)); }

int TemplateDialog::ListSelection(int id) const { return ListSelectedIndex(GetItem(id)); }

bool TemplateDialog::ListSelect(int id, int index) {
  QWidget* list = GetItem(id);
  // Answers false for an unknown id without calling the helper.
  return list != nullptr && ListSelectIndex(list, index);
}

std::wstring TemplateDialog::ListText(int id, int index) const {
  return ListEntryText(GetItem(id), index).toStdWString();
}

int TemplateDialog::ListFind(int id, std::wstring_view text) const {
  const QWidget* list = GetItem(id);
  const QString wanted = ToQString(text);
  // A linear scan, so the first of several matching entries wins: "APPLE" finds "apple" at index 2
  // even when another "Apple" is at index 5.
  for (int i = 0; i < ListEntryCount(list); ++i) {
    if (QString::compare(ListEntryText(list, i), wanted, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

void TemplateDialog::SetSliderRange(int id, int minimum, int maximum, int tickInterval) {
  // Qualified with ui:: so that the free helper is called, not this member of the same name.
  ui::SetSliderRange(GetItem(id), minimum, maximum, tickInterval);
}

void TemplateDialog::SetSliderPosition(int id, int position) { ui::SetSliderPosition(GetItem(id), position); }

int TemplateDialog::GetSliderPosition(int id) const { return SliderPosition(GetItem(id)); }

}  // namespace ui
