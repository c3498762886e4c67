// The harness of the window tests: a dialog's controls found by id, clicks,
// typing and key presses as a user makes them, modal runs answered by a
// script, and screenshots into the test's output folder. Headless
// (QT_QPA_PLATFORM=offscreen); GUI thread only.
#pragma once

#include "TemplateDialog.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

// The application object (a QApplication), made on first use.
void EnsureApplication();

// The control of an id; fails the running test when there is none.
QWidget* Control(const ui::TemplateDialog& dialog, int id);

// A left click on the control, as the user makes it (nothing happens on a
// disabled control).
void Click(const ui::TemplateDialog& dialog, int id);
// Replaces an edit's (or an editable combo box's) text by typing `text` key
// by key.
void Type(const ui::TemplateDialog& dialog, int id, const QString& text);
// Drags a slider or scroll bar's thumb to `position`, as the user does.
void MoveSlider(const ui::TemplateDialog& dialog, int id, int position);
// A key press and release on a widget (the dialog's window when null).
void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A double click on entry `index` of a list box.
void DoubleClickListEntry(const ui::TemplateDialog& dialog, int id, int index);
// A user's click on entry `index` of a list box.
void ClickListEntry(const ui::TemplateDialog& dialog, int id, int index);

// Saves a picture of the dialog's window as <output folder>/<name>.png.
std::filesystem::path Screenshot(const ui::TemplateDialog& dialog, const std::string& name);

// Answers the modal dialogs of this layer that open while it is alive: each
// new modal dialog is handed to the next step, in order, once its loop runs.
// A dialog that opens after the last step is cancelled and fails the test,
// so that a test never hangs on a dialog nobody answers.
class ModalScript {
 public:
  using Step = std::function<void(ui::TemplateDialog&)>;

  explicit ModalScript(std::vector<Step> steps);
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  // Steps that ran.
  std::size_t Answered() const { return m_answered; }

 private:
  void Poll();

  std::deque<Step> m_steps;
  std::vector<QPointer<QWidget>> m_seen;
  std::size_t m_answered = 0;
  QTimer m_timer;
};

}  // namespace uitest
