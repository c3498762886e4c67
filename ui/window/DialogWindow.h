// The window of a TemplateDialog: a QDialog that reports its end, its close
// box, Escape and its destruction to the dialog object. Internal to the
// window layer.
#pragma once

#include <QDialog>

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

 private:
  TemplateDialog* m_pOwner;
};

}  // namespace ui
