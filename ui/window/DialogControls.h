// The controls of a dialog template as Qt widgets, and the reading and
// writing of their texts, check states and lists. Internal to the window
// layer (TemplateDialog uses it).
#pragma once

#include "DialogTemplate.h"

#include <QString>

#include <functional>

class QButtonGroup;
class QAbstractSlider;
class QWidget;

namespace ui {

// Receives a control's notification: control id and notification code.
using ControlNotify = std::function<void(int id, unsigned code)>;

// Builds the controls of a template, in template order, as children of a
// window, and wires their notifications.
class ControlBuilder {
 public:
  ControlBuilder(QWidget* window, ControlNotify notify);
  QWidget* Add(const ControlTemplate& control);
  // Places a control made by Add at its template geometry in the builder's
  // dialog units.
  void Place(QWidget* widget, const ControlTemplate& control) const;
  // Widens the dialog units (for controls placed from now on).
  void Widen(double factor) { m_units.Widen(factor); }
  const DialogUnits& Units() const { return m_units; }

 private:
  QWidget* Make(const ControlTemplate& control);
  QWidget* MakeEdit(const ControlTemplate& control);
  QWidget* MakeButton(const ControlTemplate& control);
  QWidget* MakeList(const ControlTemplate& control);
  QWidget* MakeSlider(const ControlTemplate& control);
  void JoinRadioGroup(QWidget* radio, bool startsGroup);
  // The slot that reports a notification of a control.
  std::function<void()> Notifier(int id, unsigned code) const;

  QWidget* m_window;
  ControlNotify m_notify;
  DialogUnits m_units;
  QButtonGroup* m_radioGroup = nullptr;  // the group radios join until another control comes
};

// Text of a control of any kind (label, edit, button, group box, combo box).
void SetControlText(QWidget* control, const QString& text);
QString ControlText(const QWidget* control);

// Check state of a check box or radio button (a radio of an exclusive group
// can be cleared too).
void SetControlChecked(QWidget* control, bool checked);
bool IsControlChecked(const QWidget* control);

// Lists: QListWidget and QComboBox. Programmatic changes send no
// notification.
int ListAddText(QWidget* list, const QString& text);
void ListClearAll(QWidget* list);
// Removes entry `index`; false when there is none.
bool ListDeleteEntry(QWidget* list, int index);
int ListEntryCount(const QWidget* list);
int ListSelectedIndex(const QWidget* list);
bool ListSelectIndex(QWidget* list, int index);
QString ListEntryText(const QWidget* list, int index);

// Sliders and scroll bars (QAbstractSlider). Programmatic changes send no
// notification; a tick interval of 0 keeps the ticks. A vertical track bar
// has its position 0 at the top: its Qt value is the position turned over
// (minimum + maximum - position), so that it fills from the bottom up to its
// thumb; SliderValue gives the Qt value of a position, and back.
int SliderValue(const QAbstractSlider& slider, int position);
void SetSliderRange(QWidget* control, int minimum, int maximum, int tickInterval = 0);
void SetSliderPosition(QWidget* control, int position);
int SliderPosition(const QWidget* control);

}  // namespace ui
