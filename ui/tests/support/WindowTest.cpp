/*
 * Implements the window-test harness over QTest and the dialog layer. Each helper that takes an id
 * looks the control up through Control, which fails the running test and returns null when the id
 * is absent, and then does nothing more. Buttons are clicked through QAbstractButton::click, other
 * input goes to the widget as QTest events, and TextsThatDoNotFit measures each visible child's
 * text with that control's font metrics. The two answer scripts are polled from their base class's
 * timer: ModalScript hands each newly active modal TemplateDialog to the next step once, and
 * PopupScript does the same for each newly shown popup menu.
 */
#include "WindowTest.h"

#include "AppHost.h"
#include "DialogControls.h"
#include "Menu.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <optional>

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
  // Only a line edit, including an editable combo box's own edit, is emptied first; any other
  // control gets the keys after the text it already holds.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->clear();
  QTest::keyClicks(control, text);
}

void MoveSlider(const ui::TemplateDialog& dialog, int id, int position) {
  // A QPointer, so that the check after the move sees a slider that the move's handler destroyed.
  const QPointer<QAbstractSlider> slider = qobject_cast<QAbstractSlider*>(Control(dialog, id));
  if (slider == nullptr) return;
  // Holding the slider down makes the position change a drag: pressed, moved, then released.
  slider->setSliderDown(true);
  // The requested position passes through ui::SliderValue before it is set.
  slider->setSliderPosition(ui::SliderValue(*slider, position));
  // The move's handler may have destroyed the window.
  if (slider) slider->setSliderDown(false);
}

double SliderThumbHeight(const QSlider& slider) {
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.orientation = slider.orientation();
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = slider.sliderPosition();
  option.sliderValue = slider.value();
  // As QSlider draws itself: a vertical slider not inverted has its minimum at the bottom.
  option.upsideDown = slider.invertedAppearance() != (slider.orientation() == Qt::Vertical);
  const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
  // The handle's centre is an integer row, converted before the division so the ratio keeps its
  // fraction: a centre at 30 on a slider 120 high gives 0.25.
  return static_cast<double>(handle.center().y()) / slider.height();
}

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // A QTest key press and release sent straight to the given widget.
  QTest::keyClick(widget, key, modifiers);
}

namespace {

// Sets `centre` to the entry's centre in viewport coordinates; null, with a test failure, when the
// control is not a list box or has no entry at `index`.
QListWidget* ListAt(const ui::TemplateDialog& dialog, int id, int index, QPoint& centre) {
  auto* list = qobject_cast<QListWidget*>(Control(dialog, id));
  if (list == nullptr || list->item(index) == nullptr) {
    ADD_FAILURE() << "no entry " << index << " in list " << id;
    return nullptr;
  }
  // visualItemRect is relative to the viewport, which is why the clicks go to the viewport and not
  // to the list itself.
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
    // A plain click first, then QTest's double click at the same centre.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  }
}

void ChooseMenuCommand(QMenu& menu, unsigned command) {
  QAction* action = ui::FindMenuCommand(menu, command);
  if (action == nullptr) {
    ADD_FAILURE() << "no command " << command << " in the menu";
    // The menu is closed rather than left shown with nothing chosen.
    menu.close();
    return;
  }
  // The sub-menu that holds the command is opened from its parent's entry.
  QMenu* holder = &menu;
  // Only the menu's direct entries are searched, so one level of sub-menu is reached; when the
  // command sits in the menu itself no entry's popup holds it and `holder` stays the menu.
  for (QAction* entry : menu.actions()) {
    QMenu* popup = entry->menu();
    if (popup == nullptr || !popup->actions().contains(action)) continue;
    menu.setActiveAction(entry);
    // Right arrow on the active entry opens its sub-menu.
    QTest::keyClick(&menu, Qt::Key_Right);
    holder = popup;
  }
  holder->setActiveAction(action);
  // Return triggers the active action.
  QTest::keyClick(holder, Qt::Key_Return);
}

std::filesystem::path Screenshot(const ui::TemplateDialog& dialog, const std::string& name) {
  QDialog* window = dialog.GetWindow();
  EXPECT_NE(window, nullptr) << name << ": the dialog has no window";
  // Without a window the test has already failed and the path is empty.
  if (window == nullptr) return {};
  return SavePicture(window->grab().toImage(), name);
}

const Language kLanguages[4] = {{platform::LANG_ENGLISH_US, "en", "US"},
                                 {platform::LANG_FRENCH, "fr", "FR"},
                                 {platform::LANG_GERMAN, "de", "DE"},
                                 {platform::LANG_JAPANESE, "ja", "JPN"}};

namespace {

// The text as drawn: mnemonic marks taken out ("&&" shows one "&").
QString ShownText(QString text) {
  // "Save && &Exit" becomes "Save \x01 &Exit", then "Save \x01 Exit", then "Save & Exit".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

// The room a text needs and the room it has, in pixels; width first, then
// height for a label that wraps.
struct Fit {
  // For single-line controls both heights are 0, so only the widths decide.
  QSize needed;
  QSize room;
};

std::optional<Fit> MeasureText(const QWidget& control) {
  const QFontMetrics metrics(control.font());
  const QStyle* style = control.style();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    // Empty and rich-text labels are not measured, so they are never reported.
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return std::nullopt;
    const QRect room = label->contentsRect();
    const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // The bounding rectangle is laid out inside the contents with the label's alignment and
    // wrapping, so a wrapping label usually shows its overflow as height.
    const QRect needed = metrics.boundingRect(room, flags, ShownText(label->text()));
    return Fit{needed.size(), room.size()};
  }
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
    if (group->title().isEmpty()) return std::nullopt;
    // Two average character widths are allowed beside the title: a title 80 wide with characters
    // averaging 6 needs 92.
    const int needed = metrics.horizontalAdvance(ShownText(group->title())) + 2 * metrics.averageCharWidth();
    return Fit{{needed, 0}, {group->width(), 0}};
  }
  const auto* button = qobject_cast<const QAbstractButton*>(&control);
  if (button == nullptr || button->text().isEmpty()) return std::nullopt;
  const int text = metrics.horizontalAdvance(ShownText(button->text()));
  if (qobject_cast<const QCheckBox*>(button) != nullptr || qobject_cast<const QRadioButton*>(button) != nullptr) {
    const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
    const int indicator = style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                             nullptr, button);
    const int spacing = style->pixelMetric(
        check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    // The text must fit after the indicator and the gap between indicator and label.
    return Fit{{indicator + spacing + text, 0}, {button->width(), 0}};
  }
  const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
  // An icon takes its width plus 4 pixels.
  const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
  return Fit{{text + icon + margin, 0}, {button->width(), 0}};
}

}  // namespace

std::vector<std::string> TextsThatDoNotFit(const QWidget& window) {
  std::vector<std::string> misfits;
  // findChildren is recursive, so controls inside group boxes and other containers are checked
  // too.
  for (const QWidget* control : window.findChildren<QWidget*>()) {
    if (!control->isVisibleTo(&window)) continue;
    const std::optional<Fit> fit = MeasureText(*control);
    // A text is reported when it overflows in either dimension.
    if (!fit || (fit->needed.width() <= fit->room.width() && fit->needed.height() <= fit->room.height())) continue;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
    else if (const auto* group = qobject_cast<const QGroupBox*>(control)) text = group->title();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) text = button->text();
    // A line reads like control ok "OK" needs 90 x 0, has 80 x 0, naming the control by its object
    // name.
    misfits.push_back("control " + control->objectName().toStdString() + " \"" + text.toStdString() + "\" needs " +
                      std::to_string(fit->needed.width()) + " x " + std::to_string(fit->needed.height()) + ", has " +
                      std::to_string(fit->room.width()) + " x " + std::to_string(fit->room.height()));
  }
  return misfits;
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
  // Modal widgets that are not template dialogs, and modeless dialogs, are ignored.
  ui::TemplateDialog* dialog = ui::TemplateDialog::FromWindow(modal);
  if (dialog == nullptr || !dialog->IsModal()) return;
  const auto isModal = [modal](const QPointer<QWidget>& window) { return window == modal; };
  // Each dialog is answered once however many ticks it stays active; entries for destroyed dialogs
  // turn null and match nothing.
  if (std::any_of(m_seen.begin(), m_seen.end(), isModal)) return;
  m_seen.emplace_back(modal);
  Answer(*dialog);
}

// An unexpected dialog ends as if cancelled.
void ModalScript::Refuse(ui::TemplateDialog& dialog) { dialog.EndDialog(platform::IDCANCEL); }

}  // namespace uitest
