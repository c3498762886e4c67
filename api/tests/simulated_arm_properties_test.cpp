// The simulated arm's parameters window as a host opens it: through the arm
// interface's PropertiesWindow export of the plug-in (a private copy of
// bin/Simu/QVSimu.so, its "QVSimu.ini" beside it), under a window of the
// host's. The kit never opens it itself; its loop lives here, where the
// window loops' support may be used.
#include "CallPointLoop.h"
#include "SimuPluginCopy.h"
#include "WindowInput.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ArmInterface.h"

namespace {

// What a person types into the window, and the file the plug-in then keeps.
struct Typed {
  QString triggerDuration;
  QString lineDelay;
  QDialogButtonBox::StandardButton button;
};

constexpr char kOldSettings[] = "[Arm parameters]\nTrigger duration=300\nDelay between lines=7\n";
constexpr char kSettingsOfOk[] = "[Arm parameters]\nTrigger duration=250\nDelay between lines=15\n";
const Typed kOk{QStringLiteral("250"), QStringLiteral("15"), QDialogButtonBox::Ok};
const Typed kCancel{QStringLiteral("999"), QStringLiteral("9"), QDialogButtonBox::Cancel};

const QString kHostWindow = QStringLiteral("host window");

// Replaces an edit's number as a person does: a double click selects it,
// the digits typed take its place.
void TypeNumber(QLineEdit& edit, const QString& number) {
  uitest::WindowDoubleClick(&edit, Qt::LeftButton, edit.rect().center());
  for (const QChar digit : number)
    uitest::WindowKeyClick(&edit, static_cast<Qt::Key>(Qt::Key_0 + digit.digitValue()));
}

class SimulatedArmPropertiesLoop : public ::testing::TestWithParam<uitest::LoopSlice> {
 protected:
  std::string Settings() const {
    std::ifstream in(m_plugin.Folder() / "QVSimu.ini");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The host's window, made again when the host destroyed it.
  QWidget* HostWindow() {
    if (m_host.isNull()) {
      m_host = new QWidget;
      m_host->setObjectName(kHostWindow);
    }
    m_host->show();
    return m_host;
  }
  // The window opened under the host's window; its answer kept.
  std::function<void()> Open(const Typed& typed) {
    return [this, &typed] {
      m_typed = &typed;
      m_answers.push_back(m_propertiesWindow(HostWindow()));
    };
  }
  // A person's answer: both numbers typed, then OK or Cancel.
  void Answer(QWidget& window) const {
    const QPointer<QWidget> dialog = &window;
    auto* duration = window.findChild<QLineEdit*>(QStringLiteral("TriggerDuration"));
    auto* delay = window.findChild<QLineEdit*>(QStringLiteral("LineDelay"));
    auto* buttons = window.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(duration != nullptr && delay != nullptr && buttons != nullptr) << "the window's controls";
    TypeNumber(*duration, m_typed->triggerDuration);
    TypeNumber(*delay, m_typed->lineDelay);
    if (!dialog.isNull()) buttons->button(m_typed->button)->click();
  }

  SimuPluginCopy m_plugin;
  QV_ARM_PFN_PropertiesWindow m_propertiesWindow = m_plugin.Get<QV_ARM_PFN_PropertiesWindow>("PropertiesWindow");
  QPointer<QWidget> m_host;
  const Typed* m_typed = nullptr;
  std::vector<std::int32_t> m_answers;  // of the openings of the run
};

// A person may close the window (Escape, its close box), the host may
// destroy its own window under it, or the application's loop may quit while
// it runs, at each opening of a session: the values typed and OK, then
// other values typed and Cancel. The window answers 1 for OK only; the
// settings file keeps its old values unless OK took the values typed;
// nothing of a window that went is touched (the sanitizer) and none is
// left shown.
TEST_P(SimulatedArmPropertiesLoop, EveryCallPointOfASession) {
  const uitest::WindowEnd way = GetParam().way;
  // The host's way ends its own window; a person's, the plug-in's.
  uitest::WindowLoop loop{"simulated arm's parameters window",
                          way == uitest::WindowEnd::HostDestroys ? kHostWindow : QStringLiteral("5004"), {
      {"the values typed, OK", Open(kOk)},
      {"other values typed, Cancel", Open(kCancel)},
  }};
  loop.sessionWindow = kHostWindow;
  loop.start = [this] {
    std::ofstream(m_plugin.Folder() / "QVSimu.ini") << kOldSettings;
    m_answers.clear();
    HostWindow();
  };
  loop.answer = [this](QWidget& window) { Answer(window); };
  loop.check = [this](std::optional<uitest::WindowEnd> ended) {
    if (!ended) {
      EXPECT_EQ(m_answers, (std::vector<std::int32_t>{1, 2})) << "OK, then Cancel";
    }
    const bool okTook = !m_answers.empty() && m_answers.front() == 1;
    for (std::size_t i = okTook ? 1 : 0; i < m_answers.size(); ++i) EXPECT_EQ(m_answers[i], 2) << "opening " << i;
    EXPECT_EQ(Settings(), okTook ? kSettingsOfOk : kOldSettings);
  };
  uitest::RunCallPointLoop(loop, GetParam());
  delete m_host.data();
}

INSTANTIATE_TEST_SUITE_P(Ways, SimulatedArmPropertiesLoop,
                         ::testing::ValuesIn(uitest::LoopSlices({uitest::WindowEnd::Escape,
                                                                 uitest::WindowEnd::CloseBox,
                                                                 uitest::WindowEnd::HostDestroys,
                                                                 uitest::WindowEnd::LoopQuits})),
                         uitest::LoopSliceTestName);

}  // namespace
