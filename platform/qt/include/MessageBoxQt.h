// The message-box presenter of the Qt layer: shows a QMessageBox with the
// box's buttons, icon, default button and window order.
#pragma once

#include "MessageBox.h"

#include <memory>
#include <optional>

class QMessageBox;

namespace platform {

// Installs PresentMessageBoxWithQt as the presenter of ShowMessageBox.
void InstallQtMessageBoxPresenter();

// Shows the box modally and answers the button chosen; no value when no box
// can be shown here (no QApplication, not its thread, or no screen). An owner
// that goes while the box is shown takes the box with it: the box is not
// touched again and the answer is the one that declines
// (MessageBoxDeclineAnswer), so that its caller, which must check that it
// survived, returns at once.
std::optional<int> PresentMessageBoxWithQt(const MessageBoxRequest& request);

// The box for a request, not shown; its parent is the request's owner (a
// QWidget*).
std::unique_ptr<QMessageBox> MakeQtMessageBox(const MessageBoxRequest& request);

// The answer (IDOK...IDNO) for the result of QMessageBox::exec. A result
// that names no button of the box is a box nobody answered (its loop ended:
// the program ends): it declines (MessageBoxDeclineAnswer), so that nothing
// a person did not choose goes on.
int MessageBoxAnswerOf(int execResult, unsigned flags);

// The answer of a box closed without a choice: Cancel when the box has it,
// else No, else the default button's.
int MessageBoxDeclineAnswer(unsigned flags);

}  // namespace platform
