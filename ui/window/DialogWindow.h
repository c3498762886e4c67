// The window of a TemplateDialog: a QDialog that reports its end, its close
// box, Escape, its key presses, Enter and F1 that no control took, and its
// destruction to the dialog object. Internal to the window layer.
#pragma once

#include <QDialog>

class QKeyEvent;

namespace ui {

class TemplateDialog;

class DialogWindow : public QDialog {
 public:
  DialogWindow(TemplateDialog* owner, QWidget* parent);
  // Tells the owner that its window is gone.
  ~DialogWindow() override;

  TemplateDialog* Owner() const { return m_pOwner; }
  void Disown() { m_pOwner = nullptr; }
  // Ends the modal loop with the result, bypassing the owner.
  void EndModal(int result) { QDialog::done(result); }

  // Escape and the close box ask the owner for IDCANCEL; accept for IDOK.
  void reject() override;
  void accept() override;

 protected:
  // Key presses meant for this window or one of its controls go to the
  // owner's PreTranslateKeyDown first, once each.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter without a default button and F1 go to the owner; the rest to the
  // dialog's own handling (default button, Escape).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TemplateDialog* m_pOwner;
  const QEvent* m_lastKey = nullptr;  // the key press offered last, until its release
};

}  // namespace ui
