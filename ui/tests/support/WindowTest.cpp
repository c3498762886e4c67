#include "WindowTest.h"

#include "AppHost.h"
#include "Menu.h"
#include "MessageBox.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>

namespace uitest {

void EnsureApplication() { platform::EnsureApplication(); }

QWidget* Control(const ui::TemplateDialog& dialog, int id) {
  QWidget* control = dialog.GetItem(id);
  EXPECT_NE(control, nullptr) << "no control " << id << " in dialog " << dialog.GetTemplateId();
  return control;
}

void Click(const ui::TemplateDialog& dialog, int id) {
  QWidget* control = Control(dialog, id);
  // A button's click as the mouse makes it (a check box's or radio button's
  // sensitive area is its indicator and text, not the whole control).
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->click();
  else if (control != nullptr)
    QTest::mouseClick(control, Qt::LeftButton);
}

void Type(const ui::TemplateDialog& dialog, int id, const QString& text) {
  QWidget* control = Control(dialog, id);
  if (control == nullptr) return;
  // An editable combo box is typed into through its edit.
  if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->isEditable())
    control = combo->lineEdit();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->clear();
  QTest::keyClicks(control, text);
}

void MoveSlider(const ui::TemplateDialog& dialog, int id, int position) {
  const QPointer<QAbstractSlider> slider = qobject_cast<QAbstractSlider*>(Control(dialog, id));
  if (slider == nullptr) return;
  slider->setSliderDown(true);
  slider->setSliderPosition(position);
  // The move's handler may have destroyed the window.
  if (slider) slider->setSliderDown(false);
}

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(widget, key, modifiers);
}

namespace {

QListWidget* ListAt(const ui::TemplateDialog& dialog, int id, int index, QPoint& centre) {
  auto* list = qobject_cast<QListWidget*>(Control(dialog, id));
  if (list == nullptr || list->item(index) == nullptr) {
    ADD_FAILURE() << "no entry " << index << " in list " << id;
    return nullptr;
  }
  centre = list->visualItemRect(list->item(index)).center();
  return list;
}

}  // namespace

void ClickListEntry(const ui::TemplateDialog& dialog, int id, int index) {
  QPoint centre;
  if (QListWidget* list = ListAt(dialog, id, index, centre))
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

void DoubleClickListEntry(const ui::TemplateDialog& dialog, int id, int index) {
  QPoint centre;
  if (QListWidget* list = ListAt(dialog, id, index, centre)) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  }
}

void MouseMove(QWidget* widget, QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::NoButton, buttons,
                   modifiers);
  QCoreApplication::sendEvent(widget, &move);
}

void ChooseMenuCommand(QMenu& menu, unsigned command) {
  QAction* action = ui::FindMenuCommand(menu, command);
  if (action == nullptr) {
    ADD_FAILURE() << "no command " << command << " in the menu";
    menu.close();
    return;
  }
  // The sub-menu that holds the command is opened from its parent's entry.
  QMenu* holder = &menu;
  for (QAction* entry : menu.actions()) {
    QMenu* popup = entry->menu();
    if (popup == nullptr || !popup->actions().contains(action)) continue;
    menu.setActiveAction(entry);
    QTest::keyClick(&menu, Qt::Key_Right);
    holder = popup;
  }
  holder->setActiveAction(action);
  QTest::keyClick(holder, Qt::Key_Return);
}

std::filesystem::path Screenshot(const ui::TemplateDialog& dialog, const std::string& name) {
  QDialog* window = dialog.GetWindow();
  EXPECT_NE(window, nullptr) << name << ": the dialog has no window";
  if (window == nullptr) return {};
  return SavePicture(window->grab().toImage(), name);
}

void PopupScript::Poll() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // A sub-menu opened by a step belongs to the menu answered.
  if (menu == nullptr || menu == m_current || (m_current != nullptr && m_current->isVisible())) return;
  m_current = menu;
  Answer(*menu);
}

void PopupScript::Refuse(QMenu& menu) { menu.close(); }

void ModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  ui::TemplateDialog* dialog = ui::TemplateDialog::FromWindow(modal);
  if (dialog == nullptr || !dialog->IsModal()) return;
  const auto isModal = [modal](const QPointer<QWidget>& window) { return window == modal; };
  if (std::any_of(m_seen.begin(), m_seen.end(), isModal)) return;
  m_seen.emplace_back(modal);
  Answer(*dialog);
}

void ModalScript::Refuse(ui::TemplateDialog& dialog) { dialog.EndDialog(platform::IDCANCEL); }

}  // namespace uitest
