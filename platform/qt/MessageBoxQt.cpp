/*
 * Shows a message-box request as a modal QMessageBox and converts between the request's integer
 * answer codes and Qt standard buttons. MakeQtMessageBox builds the box from the request's owner,
 * caption, text and flags. PresentMessageBoxWithQt runs that box and maps the button Qt returns
 * back through kButtons. When no button matches, or the box is gone, it falls back to a declining
 * answer. InstallQtMessageBoxPresenter registers that presenter through SetMessageBoxPresenter.
 */
#include "MessageBoxQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <vector>

namespace platform {
namespace {

struct ButtonPair {
  int answer;
  QMessageBox::StandardButton button;
};

// ButtonOf searches this table linearly, and an answer absent from it maps to NoButton.
constexpr ButtonPair kButtons[] = {
    {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
    {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
    {IDNO, QMessageBox::No},
};

QMessageBox::StandardButton ButtonOf(int answer) {
  const auto it = std::find_if(std::begin(kButtons), std::end(kButtons),
                               [&](const ButtonPair& p) { return p.answer == answer; });
  return it == std::end(kButtons) ? QMessageBox::NoButton : it->button;
}

QMessageBox::Icon IconOf(unsigned flags) {
  // Only the icon bits are compared, so MB_TOPMOST and other bits do not change the icon, and an
  // icon value matching no case gets no icon.
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

std::unique_ptr<QMessageBox> MakeQtMessageBox(const MessageBoxRequest& request) {
  auto box = std::make_unique<QMessageBox>(static_cast<QWidget*>(request.owner));
  box->setWindowTitle(QString::fromStdWString(request.caption));
  box->setText(QString::fromStdWString(request.text));
  // Plain text keeps markup in the request text from being rendered.
  box->setTextFormat(Qt::PlainText);
  box->setIcon(IconOf(request.flags));
  for (const int answer : MessageBoxButtons(request.flags)) box->addButton(ButtonOf(answer));
  box->setDefaultButton(ButtonOf(DefaultMessageBoxAnswer(request.flags)));
  if (request.flags & MB_TOPMOST) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return box;
}

// A result matching none of the requested buttons falls back to the declining answer.
int MessageBoxAnswerOf(int execResult, unsigned flags) {
  for (const int answer : MessageBoxButtons(flags))
    if (ButtonOf(answer) == execResult) return answer;
  return MessageBoxDeclineAnswer(flags);
}

int MessageBoxDeclineAnswer(unsigned flags) {
  const std::vector<int> buttons = MessageBoxButtons(flags);
  // Cancel is preferred to No. For example, Yes, No and Cancel decline with IDCANCEL, while Yes
  // and No decline with IDNO. With neither, the default answer stands.
  for (const int declining : {IDCANCEL, IDNO})
    if (std::find(buttons.begin(), buttons.end(), declining) != buttons.end()) return declining;
  return DefaultMessageBoxAnswer(flags);
}

std::optional<int> PresentMessageBoxWithQt(const MessageBoxRequest& request) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  // std::nullopt tells the caller no box was shown: there is no QApplication, this is not its
  // thread, or there is no screen.
  if (!application || QThread::currentThread() != application->thread() || !QGuiApplication::primaryScreen())
    return std::nullopt;
  // The owner's destruction deletes the box (its child) and ends its loop.
  const QPointer<QMessageBox> box = MakeQtMessageBox(request).release();
  const int result = box->exec();
  // A null guard means the owner deleted the box during exec, so the answer is the declining one.
  if (box.isNull()) return MessageBoxDeclineAnswer(request.flags);
  delete box.data();
  return MessageBoxAnswerOf(result, request.flags);
}

void InstallQtMessageBoxPresenter() { SetMessageBoxPresenter(&PresentMessageBoxWithQt); }

}  // namespace platform
