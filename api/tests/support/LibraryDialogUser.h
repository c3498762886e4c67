// Answers the modal dialogs that a library of this process opens, as a user
// would: every dialog with the template id that becomes the active modal
// window is handed to the next step, from a timer that runs inside its
// loop. The library's dialog classes are out of reach across its boundary,
// so the controls are found by their object names, which are their ids.
#pragma once

#include <gtest/gtest.h>

#include "WindowEnds.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class LibraryDialogUser {
 public:
  using Step = std::function<void(QWidget& dialog)>;

  LibraryDialogUser(unsigned templateId, std::vector<Step> steps)
      : m_name(QString::number(templateId)), m_steps(steps.begin(), steps.end()) {
    // The timer needs the application; the library finds this one when it
    // opens its dialogs.
    uitest::EnsureQApplication();
    m_timer = std::make_unique<QTimer>();
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Poll(); });
    m_timer->start(2);
  }
  ~LibraryDialogUser() { EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " dialog(s) never opened"; }

  int Answered() const { return m_answered; }

  static QWidget* Control(QWidget& dialog, int id) {
    QWidget* control = dialog.findChild<QWidget*>(QString::number(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  static QString Text(QWidget& dialog, int id) {
    auto* edit = qobject_cast<QLineEdit*>(Control(dialog, id));
    return edit != nullptr ? edit->text() : QString();
  }
  static void SetText(QWidget& dialog, int id, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(dialog, id))) edit->setText(text);
  }
  static void Click(QWidget& dialog, int id) {
    if (auto* button = qobject_cast<QPushButton*>(Control(dialog, id))) button->click();
  }

 private:
  void Poll() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog == m_current || dialog->objectName() != m_name) return;
    m_current = dialog;
    if (m_steps.empty()) {
      ADD_FAILURE() << "a dialog opened that nobody answers";
      dialog->close();
      return;
    }
    const Step step = std::move(m_steps.front());
    m_steps.pop_front();
    ++m_answered;
    step(*dialog);
  }

  QString m_name;
  std::deque<Step> m_steps;
  QPointer<QWidget> m_current;
  int m_answered = 0;
  std::unique_ptr<QTimer> m_timer;  // made once the application exists
};
