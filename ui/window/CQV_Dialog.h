// CQV_Dialog: the base of the windows that a command opens (positioning,
// scanning, touch-probe calibration; in the driver's build the video
// settings, calibration selection, unit progress and factory tools).
//
// OK and Cancel end the owning command first, then end a modal dialog's loop
// or destroy a modeless dialog's window (unless the host, told of the
// command's end, destroyed the dialog already). A dialog run without a modal loop
// (Create) lives on the heap and deletes itself once its window is gone,
// whoever destroyed it; a modal dialog (DoModal) belongs to its creator.
// On initialisation the dialog gives its window to its command and places
// itself at the mouse cursor, inside its parent. The command's End reaches
// the host, which may destroy the dialog: OK and Cancel stop there then
// (Alive, from the window layer, tells every dialog whether it survived).
// F1 and the Help command (ID_HELP) show the window's help (OnHelp), which
// the base has none of.
#pragma once

#include "TemplateDialog.h"

#include <cstdint>
#include <span>

class CQV_Cmd;

class CQV_Dialog : public ui::TemplateDialog {
 public:
  // The class library's Help command.
  static constexpr int ID_HELP = 0xE146;

  CQV_Dialog(unsigned templateId, QWidget* parent, CQV_Cmd* command);

  // Sets the modal flag and runs the modal loop.
  int DoModal() override;

  // Enables or disables the controls of the ids; ids without a control are
  // skipped.
  void EnableControls(std::span<const int> ids, bool enable);
#ifdef XELTO_DRIVER_BUILD
  // Enables or disables every child window of the dialog, then repaints it.
  void EnableAllChildren(bool enable);
#endif

  CQV_Cmd* GetCommand() const { return m_pCmd; }
  bool IsModalDialog() const { return m_bModal != 0; }

  // Where the placement puts a dialog of `size` for the cursor at `cursor`
  // inside a parent whose window rectangle is `parent` (screen pixels).
  static QPoint PlaceAtCursor(QPoint cursor, const QRect& parent, QSize size);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // ID_HELP goes to OnHelp.
  bool OnCommand(int id, unsigned code) override;
  // F1: OnHelp.
  void OnHelpInfo() override;
  // The window's help; the base has none and shows nothing.
  virtual void OnHelp();
  // Deletes a dialog run without a modal loop.
  void PostNcDestroy() override;

  // Moves the dialog to the cursor inside its parent (nothing without one).
  void PlaceNearCursor();

 private:
  // Ends the owning command, then the dialog with `result`.
  void EndWith(int result);

  CQV_Cmd* m_pCmd;           // not owned, may be null
  std::uint8_t m_bModal = 0; // 1 once DoModal started
};
