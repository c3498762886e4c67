// TemplateDialog: a dialog built with Qt widgets from a template
// (DialogTemplate.h), the base of every dialog of the kit.
//
// The dialog object and its window are two things, as the kit's windows
// expect: the object creates the window, runs it modally (DoModal) or
// without a modal loop (Create), and is told when the window goes, whoever
// destroys it (the dialog itself, its parent, a command). Controls are
// addressed by their template ids; their notifications come to OnCommand on
// the GUI thread, as the window's timers and the messages posted to its
// message target (MessageTarget.h) do.
//
// A modal dialog's window is destroyed when its loop ends. A modeless one
// lives until DestroyWindow, its parent's destruction or the object's
// deletion; PostNcDestroy runs once the window is gone (a subclass may delete
// the object there). Widgets are touched on the GUI thread only.
//
// Anything that lets other code run (a modal box or dialog, an event pump, a
// call into the host or a plug-in) may destroy the dialog: a person closes
// it, the host destroys it or ends the core. A handler takes Alive() before
// such a call and returns at once when it reports the dialog gone; Ask and
// RunModal answer nothing in that case.
#pragma once

#include "DialogTemplate.h"
#include "FieldRules.h"
#include "Lifeline.h"
#include "MessageTarget.h"
#include "Prompt.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class QDialog;

namespace ui {

class DialogWindow;

class TemplateDialog : public QObject {
 public:
  TemplateDialog(unsigned templateId, QWidget* parent);
  // Hides the window when it still exists and lets it go once the event loop
  // runs again (OnDestroy and PostNcDestroy are not run then).
  ~TemplateDialog() override;

  // Creates the window, runs OnInitDialog and the modal loop, destroys the
  // window and answers the result given to EndDialog (IDCANCEL when the
  // window was destroyed from elsewhere first); -1 when the template is
  // unknown or a window already exists.
  virtual int DoModal();
  // Creates the window without a modal loop and runs OnInitDialog; the window
  // shows itself when the template says so. False when the template is
  // unknown or a window already exists.
  bool Create();
  // Ends the modal loop with the result; a modeless window is hidden.
  void EndDialog(int result);
  // Hides the window and destroys it (its widgets go once the event loop
  // runs again, so a control's handler may call this).
  void DestroyWindow();

  // The window, null before it is created and once it is gone.
  QDialog* GetWindow() const;
  bool IsWindow() const { return GetWindow() != nullptr; }
  bool IsModal() const { return m_bInModalLoop; }
  unsigned GetTemplateId() const { return m_nTemplateId; }
  QWidget* GetParentWindow() const { return m_pParentWnd.data(); }
  // The handle of the window's message target, 0 without a window.
  platform::Handle GetHandle() const;
  // The dialog object of a window made by this layer, or null.
  static TemplateDialog* FromWindow(const QWidget* window);

  // Taken before a call that lets other code run: false afterwards when the
  // dialog object was deleted meanwhile.
  Lifeline::Watch Alive() const { return m_lifeline.Take(); }
  // An operation that lets events through runs (BusyLock.h).
  bool IsBusy() const { return m_nBusy > 0; }

  // A box with the text of `stringId` (its placeholders filled), owned by
  // the window; the button chosen, nothing when the dialog went meanwhile.
  template <typename... Args>
  [[nodiscard]] std::optional<int> Ask(unsigned stringId, unsigned flags, const Args&... args) {
    const Lifeline::Watch alive = Alive();
    const int answer = Prompt(GetWindow(), stringId, flags, args...);
    if (!alive) return std::nullopt;
    return answer;
  }
  // Runs `child` modally; its result, nothing when this dialog went
  // meanwhile.
  [[nodiscard]] std::optional<int> RunModal(TemplateDialog& child);

  // --- Controls by id (nothing happens for an id without a control) --------
  QWidget* GetItem(int id) const;
  template <typename T>
  T* Item(int id) const {
    return qobject_cast<T*>(GetItem(id));
  }
  void SetItemText(int id, std::wstring_view text);
  std::wstring GetItemText(int id) const;
  void CheckItem(int id, bool checked);
  bool IsItemChecked(int id) const;
  void EnableItem(int id, bool enable);
  bool IsItemEnabled(int id) const;
  void ShowItem(int id, bool show);
  bool IsItemShown(int id) const;
  // Gives the control the keyboard focus, an edit's text selected.
  void FocusItem(int id);

  // --- Edits read under their rules (FieldRules.h) ----------------------------
  // The value of an edit that its rule takes. A refused text is shown in a
  // box with the rule's message, the edit takes the focus with its text
  // selected and nothing is answered; nothing either when the dialog went
  // while the box showed.
  std::optional<double> ReadNumberItem(int id, const NumberFieldRule& rule);
  std::optional<std::wstring> ReadTextItem(int id, const TextFieldRule& rule);

  // Puts `replacement` in the place of control `id` (its geometry, id,
  // visibility and enabled state), deletes the control and answers true;
  // the replacement becomes a child of the window. False (nothing changed)
  // without such a control.
  bool SubclassItem(int id, QWidget* replacement);

  // --- List and combo boxes ---------------------------------------------------
  // Adds a text (at its sorted place in a sorted list) and answers its index,
  // -1 without a list.
  int ListAdd(int id, std::wstring_view text);
  void ListClear(int id);
  // Removes entry `index`; false when there is none.
  bool ListDelete(int id, int index);
  int ListCount(int id) const;
  // The selected index, -1 for none.
  int ListSelection(int id) const;
  // Selects an index (-1: none); no selection-change notification.
  bool ListSelect(int id, int index);
  std::wstring ListText(int id, int index) const;
  // The index of the entry equal to the text without regard to case, or -1.
  int ListFind(int id, std::wstring_view text) const;

  // --- Sliders and scroll bars (no notification for these changes) ---------
  void SetSliderRange(int id, int minimum, int maximum, int tickInterval = 0);
  void SetSliderPosition(int id, int position);
  int GetSliderPosition(int id) const;

  // --- Timers and posted messages on the window's message target -------------
  // Timer `number` posts to OnTimer every `intervalMs` clock milliseconds.
  void SetTimer(platform::WParam number, std::uint32_t intervalMs);
  bool KillTimer(platform::WParam number);
  bool HasTimer(platform::WParam number) const;
  // Queues a control's command for OnCommand.
  void PostCommand(int id, unsigned code = kClicked);
  void PostMessage(std::uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0);

 protected:
  // The window exists with its controls, not yet shown. The answer tells
  // whether the first control should take the focus (the base: true).
  virtual bool OnInitDialog();
  // IDOK and IDCANCEL clicked (also Escape and the window's close box for
  // IDCANCEL): end the dialog with that result.
  virtual void OnOK();
  virtual void OnCancel();
  // A control's command; the base sends IDOK and IDCANCEL clicks to OnOK and
  // OnCancel. Answers whether it was handled.
  virtual bool OnCommand(int id, unsigned code);
  virtual void OnTimer(platform::WParam number);
  // A key pressed in the window or one of its controls (virtual-key code),
  // before the control sees it; true consumes it. The base: false.
  virtual bool PreTranslateKeyDown(std::uint32_t virtualKey);
  // Enter that no control took, in a window without a default button. The
  // base does nothing.
  virtual void OnEnterKey();
  // F1 that no control took (the help request of the focused window). The
  // base does nothing.
  virtual void OnHelpInfo();
  // Messages posted to the window other than commands and timers.
  virtual platform::LParam OnMessage(const platform::Message& message);
  // The window is going: OnDestroy while its controls still exist, then
  // PostNcDestroy once the dialog no longer holds it.
  virtual void OnDestroy();
  virtual void PostNcDestroy();

 private:
  friend class BusyLock;
  friend class DialogWindow;

  bool BuildWindow();
  // Cuts the dialog from its window and runs OnDestroy and PostNcDestroy.
  void Detach();
  void Dispatch(int id, unsigned code);
  platform::LParam OnTargetMessage(const platform::Message& message);

  unsigned m_nTemplateId;
  QPointer<QWidget> m_pParentWnd;
  DialogWindow* m_pWindow = nullptr;
  platform::MessageTarget* m_pTarget = nullptr;
  std::map<int, QWidget*> m_controls;  // the first control of each id
  bool m_bInModalLoop = false;
  bool m_bEnded = false;  // EndDialog ran during the modal run
  int m_nEndResult = 0;
  int m_nBusy = 0;  // BusyLocks alive
  Lifeline m_lifeline;
};

}  // namespace ui
