/*
 * ControlBuilder turns each ControlTemplate into a Qt widget parented to the dialog window. It
 * names the widget by its id, places it through DialogUnits built from the window's font, and
 * connects its Qt signals to a slot that reports (id, code) to one callback. Consecutive radio
 * buttons share an exclusive QButtonGroup until some other kind of control breaks the run. The
 * free functions find the widget's type with qobject_cast to read or write texts, check states,
 * list entries and slider positions. Most setters block signals, so only the user's actions are
 * reported. MakeList stores the sorted flag on the widget, and ListAddText reads it back.
 */
#include "DialogControls.h"

#include "WindowStrings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace ui {

namespace {

// Marks a list or combo box whose entries keep their sorted order.
constexpr char kSortedProperty[] = "xeltoSorted";

// Frame uses QFrame::Box and Placeholder uses QFrame::NoFrame, both sunken.
QFrame* MakeFrame(QWidget* parent, QFrame::Shape shape) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(shape);
  frame->setFrameShadow(QFrame::Sunken);
  return frame;
}

// kCenter is tested after kAlignRight, so it wins when a template sets both. Text is top-aligned
// and wraps.
QLabel* MakeLabel(const ControlTemplate& control, QWidget* parent) {
  auto* label = new QLabel(WindowText(control.textId), parent);
  Qt::Alignment alignment = Qt::AlignLeft;
  if (control.style & kAlignRight) alignment = Qt::AlignRight;
  if (control.style & kCenter) alignment = Qt::AlignHCenter;
  label->setAlignment(alignment | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

Qt::Orientation OrientationOf(const ControlTemplate& control) {
  return (control.style & kVertical) ? Qt::Vertical : Qt::Horizontal;
}

// The index at which a text keeps a sorted list in order (entries compared
// without regard to case).
template <typename TextAt>
int SortedPosition(int count, const QString& text, TextAt textAt) {
  // The scan stops at the first entry greater than text, so the new entry goes after every equal
  // entry. For example, adding "banana" to apple, Banana, cherry passes apple and Banana (equal
  // ignoring case) and gives position 2.
  int position = 0;
  while (position < count && QString::compare(textAt(position), text, Qt::CaseInsensitive) <= 0) ++position;
  return position;
}

}  // namespace

// The dialog units are derived from the window's font, so controls scale with it.
ControlBuilder::ControlBuilder(QWidget* window, ControlNotify notify)
    : m_window(window), m_notify(std::move(notify)), m_units(window->font()) {}

QWidget* ControlBuilder::Add(const ControlTemplate& control) {
  QWidget* widget = Make(control);
  // Any non-radio control ends the current run, so the next radio starts a new group even without
  // kGroup.
  if (control.kind != ControlKind::RadioButton) m_radioGroup = nullptr;
  // The id becomes the widget's object name, as decimal text.
  widget->setObjectName(QString::number(control.id));
  Place(widget, control);
  if (control.style & kDisabled) widget->setEnabled(false);
  if (control.style & kHidden) widget->setVisible(false);
  return widget;
}

void ControlBuilder::Place(QWidget* widget, const ControlTemplate& control) const {
  // The template's x, y, cx and cy are converted from dialog units to pixels.
  QRect geometry = m_units.Rect(control.x, control.y, control.cx, control.cy);
  // A combo box's template height includes its dropped-down list.
  if (control.kind == ControlKind::ComboBox)
    geometry.setHeight(std::min(geometry.height(), widget->sizeHint().height()));
  widget->setGeometry(geometry);
}

std::function<void()> ControlBuilder::Notifier(int id, unsigned code) const {
  // The callback is captured by value, so the connected slots keep working after the builder is
  // gone.
  return [notify = m_notify, id, code] { notify(id, code); };
}

// Each case returns a new widget parented to m_window. A kind that no case handles gets a plain
// QWidget.
QWidget* ControlBuilder::Make(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::Static: return MakeLabel(control, m_window);
    case ControlKind::GroupBox: return new QGroupBox(WindowText(control.textId), m_window);
    case ControlKind::Frame: return MakeFrame(m_window, QFrame::Box);
    case ControlKind::Picture: return new QLabel(m_window);
    case ControlKind::Edit: return MakeEdit(control);
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: return MakeButton(control);
    case ControlKind::ListBox:
    case ControlKind::ComboBox: return MakeList(control);
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(m_window);
      bar->setOrientation(OrientationOf(control));
      bar->setTextVisible(false);
      return bar;
    }
    case ControlKind::ScrollBar:
    case ControlKind::Slider: return MakeSlider(control);
    case ControlKind::Placeholder: return MakeFrame(m_window, QFrame::NoFrame);
  }
  return new QWidget(m_window);
}

QWidget* ControlBuilder::MakeEdit(const ControlTemplate& control) {
  const int id = control.id;
  // The multi-line branch applies no kDigitsOnly validator.
  if (control.style & kMultiline) {
    auto* edit = new QPlainTextEdit(WindowText(control.textId), m_window);
    edit->setReadOnly((control.style & kReadOnly) != 0);
    QObject::connect(edit, &QPlainTextEdit::textChanged, m_window, Notifier(id, kEditChange));
    return edit;
  }
  auto* edit = new QLineEdit(WindowText(control.textId), m_window);
  edit->setReadOnly((control.style & kReadOnly) != 0);
  if (control.style & kDigitsOnly)
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  // textChanged also fires on setText, so SetControlText on a QLineEdit reports kEditChange as
  // well.
  QObject::connect(edit, &QLineEdit::textChanged, m_window, Notifier(id, kEditChange));
  return edit;
}

QWidget* ControlBuilder::MakeButton(const ControlTemplate& control) {
  const QString text = WindowText(control.textId);
  QAbstractButton* button = nullptr;
  // A push-like check box becomes a checkable QPushButton that keeps its checked state.
  if (control.kind == ControlKind::CheckBox && (control.style & kPushLike)) {
    auto* push = new QPushButton(text, m_window);
    push->setAutoDefault(false);
    push->setCheckable(true);
    button = push;
  } else if (control.kind == ControlKind::CheckBox) {
    button = new QCheckBox(text, m_window);
  } else if (control.kind == ControlKind::RadioButton) {
    button = new QRadioButton(text, m_window);
    JoinRadioGroup(button, (control.style & kGroup) != 0);
  } else {
    // Every push button has autoDefault off, so only a kDefault button becomes the default button.
    auto* push = new QPushButton(text, m_window);
    push->setAutoDefault(false);
    push->setDefault((control.style & kDefault) != 0);
    button = push;
  }
  const int id = control.id;
  // clicked comes from user clicks and not from setChecked, so SetControlChecked reports nothing.
  QObject::connect(button, &QAbstractButton::clicked, m_window, Notifier(id, kClicked));
  return button;
}

void ControlBuilder::JoinRadioGroup(QWidget* radio, bool startsGroup) {
  // For example, radio, radio with kGroup, radio gives the groups {1} and {2, 3}. The group is
  // parented to the window.
  if (m_radioGroup == nullptr || startsGroup) {
    m_radioGroup = new QButtonGroup(m_window);
    m_radioGroup->setExclusive(true);
  }
  // Only MakeButton calls this, and only with a QRadioButton.
  m_radioGroup->addButton(static_cast<QAbstractButton*>(radio));
}

QWidget* ControlBuilder::MakeSlider(const ControlTemplate& control) {
  QAbstractSlider* slider = nullptr;
  if (control.kind == ControlKind::Slider) {
    auto* track = new QSlider(OrientationOf(control), m_window);
    track->setTickPosition(QSlider::TicksBothSides);
    slider = track;
  } else {
    slider = new QScrollBar(OrientationOf(control), m_window);
  }
  // valueChanged also fires on setValue, which is why SetSliderPosition and SetSliderRange block
  // signals.
  QObject::connect(slider, &QAbstractSlider::valueChanged, m_window, Notifier(control.id, kPositionChange));
  return slider;
}

QWidget* ControlBuilder::MakeList(const ControlTemplate& control) {
  const int id = control.id;
  QWidget* list = nullptr;
  if (control.kind == ControlKind::ComboBox) {
    auto* combo = new QComboBox(m_window);
    // activated reports only the user's choice. An editable combo does not add typed text to its
    // list, and textEdited reports only typing.
    QObject::connect(combo, &QComboBox::activated, m_window, Notifier(id, kSelectionChange));
    if (control.style & kEditable) {
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, m_window, Notifier(id, kEditChange));
    }
    list = combo;
  } else {
    auto* box = new QListWidget(m_window);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without kNotify, a list box sends no notifications at all.
    if (control.style & kNotify) {
      QObject::connect(box, &QListWidget::currentRowChanged, m_window, Notifier(id, kSelectionChange));
      QObject::connect(box, &QListWidget::itemDoubleClicked, m_window, Notifier(id, kDoubleClick));
    }
    list = box;
  }
  // ListAddText reads this flag on each insertion.
  list->setProperty(kSortedProperty, (control.style & kSorted) != 0);
  return list;
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) {
    multi->setPlainText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // MatchFixedString compares case-insensitively. When nothing matches, index is -1 and the
    // selection is cleared.
    const int index = combo->findText(text, Qt::MatchFixedString);
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
    // An editable combo box shows the text itself, in the list or not.
    if (combo->isEditable()) combo->setEditText(text);
  } else if (control != nullptr) {
    // The fallback for any other widget is its window title.
    control->setWindowTitle(text);
  }
}

QString ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* multi = qobject_cast<const QPlainTextEdit*>(control)) return multi->toPlainText();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  // A null control reads as the empty string.
  return control != nullptr ? control->windowTitle() : QString();
}

void SetControlChecked(QWidget* control, bool checked) {
  auto* button = qobject_cast<QAbstractButton*>(control);
  if (button == nullptr) return;
  QButtonGroup* group = button->group();
  // An exclusive group keeps one button checked; clearing one needs the
  // group's exclusivity lifted for the moment.
  const bool exclusive = group != nullptr && group->exclusive();
  // Exclusivity is lifted only to clear a button and is restored at once, so the group ends
  // exclusive again.
  if (exclusive && !checked) group->setExclusive(false);
  button->setChecked(checked);
  if (exclusive && !checked) group->setExclusive(true);
}

bool IsControlChecked(const QWidget* control) {
  auto* button = qobject_cast<const QAbstractButton*>(control);
  return button != nullptr && button->isChecked();
}

int ListAddText(QWidget* list, const QString& text) {
  // Returns the row where the text was inserted, or -1 when the control is not a list.
  const bool sorted = list != nullptr && list->property(kSortedProperty).toBool();
  const QSignalBlocker quiet(list);
  if (auto* box = qobject_cast<QListWidget*>(list)) {
    const int row = sorted ? SortedPosition(box->count(), text, [box](int i) { return box->item(i)->text(); })
                           : box->count();
    box->insertItem(row, text);
    return row;
  }
  if (auto* combo = qobject_cast<QComboBox*>(list)) {
    const int row = sorted ? SortedPosition(combo->count(), text, [combo](int i) { return combo->itemText(i); })
                           : combo->count();
    combo->insertItem(row, text);
    return row;
  }
  return -1;
}

void ListClearAll(QWidget* list) {
  const QSignalBlocker quiet(list);
  if (auto* box = qobject_cast<QListWidget*>(list)) box->clear();
  if (auto* combo = qobject_cast<QComboBox*>(list)) combo->clear();
}

bool ListDeleteEntry(QWidget* list, int index) {
  // An index outside 0 to count-1 changes nothing. takeItem hands the item over, so it is deleted
  // here.
  if (index < 0 || index >= ListEntryCount(list)) return false;
  const QSignalBlocker quiet(list);
  if (auto* box = qobject_cast<QListWidget*>(list)) delete box->takeItem(index);
  if (auto* combo = qobject_cast<QComboBox*>(list)) combo->removeItem(index);
  return true;
}

int ListEntryCount(const QWidget* list) {
  if (auto* box = qobject_cast<const QListWidget*>(list)) return box->count();
  if (auto* combo = qobject_cast<const QComboBox*>(list)) return combo->count();
  return 0;
}

int ListSelectedIndex(const QWidget* list) {
  if (auto* box = qobject_cast<const QListWidget*>(list)) {
    const QListWidgetItem* item = box->currentItem();
    // After a clearSelection the current item can remain but be unselected, and then the result is
    // -1.
    return item != nullptr && item->isSelected() ? box->row(item) : -1;
  }
  if (auto* combo = qobject_cast<const QComboBox*>(list)) return combo->currentIndex();
  return -1;
}

bool ListSelectIndex(QWidget* list, int index) {
  // An index of -1 is allowed and clears the selection. setCurrentRow(-1) alone can leave items
  // selected, so the selection is also cleared.
  if (index < -1 || index >= ListEntryCount(list)) return false;
  const QSignalBlocker quiet(list);
  if (auto* box = qobject_cast<QListWidget*>(list)) {
    box->setCurrentRow(index);
    if (index < 0) box->clearSelection();
    return true;
  }
  if (auto* combo = qobject_cast<QComboBox*>(list)) {
    combo->setCurrentIndex(index);
    return true;
  }
  return false;
}

void SetSliderRange(QWidget* control, int minimum, int maximum, int tickInterval) {
  auto* slider = qobject_cast<QAbstractSlider*>(control);
  if (slider == nullptr) return;
  const QSignalBlocker quiet(slider);
  // setRange pulls the current value into the new range without notifying. The tick interval
  // applies only to a QSlider.
  slider->setRange(minimum, maximum);
  if (auto* track = qobject_cast<QSlider*>(slider); track != nullptr && tickInterval > 0)
    track->setTickInterval(tickInterval);
}

int SliderValue(const QAbstractSlider& slider, int position) {
  const auto* track = qobject_cast<const QSlider*>(&slider);
  const bool topDown = track != nullptr && track->orientation() == Qt::Vertical;
  // For example, with minimum 0 and maximum 100, position 30 gives value 70, and 70 gives back 30.
  // The mapping is its own inverse, and horizontal sliders and scroll bars pass unchanged.
  return topDown ? slider.minimum() + slider.maximum() - position : position;
}

void SetSliderPosition(QWidget* control, int position) {
  auto* slider = qobject_cast<QAbstractSlider*>(control);
  if (slider == nullptr) return;
  const QSignalBlocker quiet(slider);
  slider->setValue(SliderValue(*slider, position));
}

int SliderPosition(const QWidget* control) {
  auto* slider = qobject_cast<const QAbstractSlider*>(control);
  return slider != nullptr ? SliderValue(*slider, slider->value()) : 0;
}

QString ListEntryText(const QWidget* list, int index) {
  // An index out of range, or a widget that is not a list, gives the empty string.
  if (index < 0 || index >= ListEntryCount(list)) return {};
  if (auto* box = qobject_cast<const QListWidget*>(list)) return box->item(index)->text();
  if (auto* combo = qobject_cast<const QComboBox*>(list)) return combo->itemText(index);
  return {};
}

}  // namespace ui
