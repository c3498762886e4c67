// The window-input helpers of the tests: what a window and a widget inside
// it receive of the events sent through the window, in order.
#include "ViewTestHost.h"
#include "WindowInput.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// The input event as a line: kind, point, buttons held, repeat count when
// not 1, modifiers; empty for other events.
std::string Describe(const QEvent& event) {
  std::string line;
  switch (event.type()) {
    case QEvent::MouseButtonPress: line = "press"; break;
    case QEvent::MouseButtonRelease: line = "release"; break;
    case QEvent::MouseButtonDblClick: line = "double click"; break;
    case QEvent::MouseMove: line = "move"; break;
    case QEvent::Wheel: line = "wheel " + std::to_string(static_cast<const QWheelEvent&>(event).angleDelta().y()); break;
    case QEvent::KeyPress: line = "key " + std::to_string(static_cast<const QKeyEvent&>(event).key()); break;
    case QEvent::KeyRelease: line = "key up " + std::to_string(static_cast<const QKeyEvent&>(event).key()); break;
    default: return line;
  }
  if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&event)) {
    const QPoint at = mouse->position().toPoint();
    line += " " + std::to_string(at.x()) + "," + std::to_string(at.y());
    if (mouse->buttons() & Qt::LeftButton) line += " L";
    if (mouse->buttons() & Qt::RightButton) line += " R";
  }
  if (const auto* key = dynamic_cast<const QKeyEvent*>(&event); key != nullptr && key->count() != 1)
    line += " count " + std::to_string(key->count());
  const auto& input = static_cast<const QInputEvent&>(event);
  if (input.modifiers() & Qt::ShiftModifier) line += " Shift";
  if (input.modifiers() & Qt::ControlModifier) line += " Ctrl";
  return line;
}

// Writes down the input events that reach the object it watches.
class Recorder : public QObject {
 public:
  Events events;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (std::string line = Describe(*event); !line.empty()) events.push_back(line);
    return false;
  }
};

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::PrepareViewTests();
    m_window = std::make_unique<QWidget>();
    m_window->setGeometry(100, 100, 300, 200);
    m_target = new QWidget(m_window.get());
    m_target->setGeometry(40, 30, 200, 150);
    m_target->setMouseTracking(true);
    m_target->setFocusPolicy(Qt::ClickFocus);
    m_window->show();
    QApplication::processEvents();
    m_target->installEventFilter(&m_atWidget);
    m_window->windowHandle()->installEventFilter(&m_atWindow);
  }

  std::unique_ptr<QWidget> m_window;
  QWidget* m_target = nullptr;  // a child of m_window, away from its corner
  Recorder m_atWidget;
  Recorder m_atWindow;
};

TEST_F(WindowInputTest, ADoubleClickArrivesAsTheWindowSystemMakesIt) {
  uitest::WindowDoubleClick(m_target, Qt::LeftButton, QPoint(50, 60), Qt::ControlModifier);
  // The press at a new place comes after a move there. The window gets the
  // second press and then the double click; the widget the double click
  // in the place of that press.
  const Events atWindow = {"move 90,90 Ctrl",  "press 90,90 L Ctrl",        "release 90,90 Ctrl",
                           "press 90,90 L Ctrl", "double click 90,90 L Ctrl", "release 90,90 Ctrl"};
  EXPECT_EQ(m_atWindow.events, atWindow);
  const Events atWidget = {"move 50,60 Ctrl", "press 50,60 L Ctrl", "release 50,60 Ctrl", "double click 50,60 L Ctrl",
                           "release 50,60 Ctrl"};
  EXPECT_EQ(m_atWidget.events, atWidget);
}

TEST_F(WindowInputTest, TwoClicksMakeNoDoubleClickAndADragHoldsItsButton) {
  uitest::WindowClick(m_target, Qt::LeftButton, QPoint(10, 10));
  uitest::WindowClick(m_target, Qt::LeftButton, QPoint(10, 10));
  uitest::WindowPress(m_target, Qt::RightButton, QPoint(10, 10));
  uitest::WindowMove(m_target, QPoint(30, 20), Qt::ShiftModifier);
  // Out of the widget: it keeps the mouse while the button is held.
  uitest::WindowMove(m_target, QPoint(-20, 20));
  uitest::WindowRelease(m_target, Qt::RightButton, QPoint(-20, 20));
  const Events expected = {"move 10,10",    "press 10,10 L",      "release 10,10", "press 10,10 L", "release 10,10",
                           "press 10,10 R", "move 30,20 R Shift", "move -20,20 R", "release -20,20"};
  EXPECT_EQ(m_atWidget.events, expected);
}

TEST_F(WindowInputTest, WheelAndKeysReachTheWidget) {
  uitest::WindowWheel(m_target, QPoint(20, 20), QPoint(0, -120), Qt::ShiftModifier);
  EXPECT_EQ(m_atWidget.events, Events{"wheel -120 Shift"});
  // Keys go to the focus widget: none yet.
  EXPECT_NONFATAL_FAILURE(uitest::WindowKeyClick(m_target, Qt::Key_A), "keyboard focus");
  uitest::WindowClick(m_target, Qt::LeftButton, QPoint(20, 20));  // takes the focus
  m_atWidget.events.clear();
  uitest::WindowKeyPress(m_target, Qt::Key_Control);
  uitest::WindowKeyClick(m_target, Qt::Key_Return, Qt::ControlModifier);
  uitest::WindowKeyRelease(m_target, Qt::Key_Control);
  const Events expected = {"key " + std::to_string(Qt::Key_Control),
                           "key " + std::to_string(Qt::Key_Return) + " Ctrl",
                           "key up " + std::to_string(Qt::Key_Return) + " Ctrl",
                           "key up " + std::to_string(Qt::Key_Control)};
  EXPECT_EQ(m_atWidget.events, expected);
}

}  // namespace
