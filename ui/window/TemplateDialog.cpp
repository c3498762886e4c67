// TemplateDialog: the window's creation, runs and end.
#include "TemplateDialog.h"

#include "DialogControls.h"
#include "DialogWindow.h"
#include "MessageBox.h"
#include "TextFit.h"
#include "WindowStrings.h"

#include <vector>

namespace ui {

namespace {

// Widenings of a window for its texts, at most.
constexpr int kWideningPasses = 4;

}  // namespace

// Only stores the id and parent; no window exists until DoModal or Create builds one.
TemplateDialog::TemplateDialog(unsigned templateId, QWidget* parent)
    : m_nTemplateId(templateId), m_pParentWnd(parent) {}

// Disown comes first, so the window's own destruction later does not call back into this
// half-destroyed object.
TemplateDialog::~TemplateDialog() {
  DialogWindow* window = m_pWindow;
  if (window == nullptr) return;
  window->Disown();
  delete m_pTarget;  // no timer or posted message reaches this dialog any more
  window->hide();
  // The window may be handling an event of its own right now.
  window->deleteLater();
}

// Returns -1 when a window already exists or the template id is not registered.
int TemplateDialog::DoModal() {
  if (m_pWindow != nullptr || !BuildWindow()) return -1;
  const QPointer<DialogWindow> window = m_pWindow;
  // Checked after OnInitDialog and after exec; when it reports false, the method returns at once
  // without touching any member.
  const Lifeline::Watch alive = Alive();
  m_bInModalLoop = true;
  // Cleared for each run so that an EndDialog result from an earlier run is not taken for this
  // one.
  m_bEnded = false;
  OnInitDialog();
  // A dialog may end (or lose its window, or its owner may delete it) while
  // it starts or runs.
  if (alive && !window.isNull() && !m_bEnded) window->exec();
  if (!alive) return platform::IDCANCEL;
  m_bInModalLoop = false;
  // Deleting the window runs ~DialogWindow, which calls Detach, so OnDestroy and PostNcDestroy run
  // before DoModal returns; deleting a null pointer does nothing.
  delete window.data();
  // When exec ended without EndDialog, the run counts as cancelled.
  return m_bEnded ? m_nEndResult : platform::IDCANCEL;
}

bool TemplateDialog::Create() {
  if (m_pWindow != nullptr || !BuildWindow()) return false;
  // The template exists, since BuildWindow just found it.
  const bool visible = (FindDialogTemplate(m_nTemplateId)->style & kDialogVisible) != 0;
  const Lifeline::Watch alive = Alive();
  OnInitDialog();
  if (!alive) return false;
  // m_pWindow is checked again because OnInitDialog may have called DestroyWindow.
  if (m_pWindow != nullptr && visible) m_pWindow->show();
  return true;
}

void TemplateDialog::EndDialog(int result) {
  if (m_pWindow == nullptr) return;
  // Modal runs record the result and leave exec; a modeless dialog is only hidden and keeps its
  // window until DestroyWindow.
  if (m_bInModalLoop) {
    m_bEnded = true;
    m_nEndResult = result;
    m_pWindow->EndModal(result);
  } else {
    m_pWindow->hide();
  }
}

void TemplateDialog::DestroyWindow() {
  DialogWindow* window = m_pWindow;
  if (window == nullptr) return;
  window->hide();
  Detach();  // may delete this dialog: nothing of it is touched below
  window->deleteLater();
}

// Nothing when this parent dialog was deleted while the child ran, telling the caller to touch
// nothing of it.
std::optional<int> TemplateDialog::RunModal(TemplateDialog& child) {
  const Lifeline::Watch alive = Alive();
  const int result = child.DoModal();
  if (!alive) return std::nullopt;
  return result;
}

QDialog* TemplateDialog::GetWindow() const { return m_pWindow; }

// 0 once the dialog is detached from its window.
platform::Handle TemplateDialog::GetHandle() const { return m_pTarget != nullptr ? m_pTarget->GetHandle() : 0; }

TemplateDialog* TemplateDialog::FromWindow(const QWidget* window) {
  // dynamic_cast gives null for null and for widgets that are not dialog windows.
  auto* dialogWindow = dynamic_cast<const DialogWindow*>(window);
  return dialogWindow != nullptr ? dialogWindow->Owner() : nullptr;
}

bool TemplateDialog::BuildWindow() {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(m_nTemplateId);
  if (dialogTemplate == nullptr) return false;
  RegisterWindowStrings();
  auto* window = new DialogWindow(this, m_pParentWnd.data());
  window->setObjectName(QString::number(m_nTemplateId));
  window->setWindowTitle(WindowText(dialogTemplate->captionId));
  if (dialogTemplate->style & kDialogTopmost) window->setWindowFlag(Qt::WindowStaysOnTopHint);
  m_pWindow = window;
  // Capturing this holds because Detach and the destructor delete the target before the dialog
  // goes.
  m_pTarget = new platform::MessageTarget(window, [this](const platform::Message& message) {
    return OnTargetMessage(message);
  });
  ControlBuilder builder(window, [this](int id, unsigned code) { Dispatch(id, code); });
  std::vector<QWidget*> widgets;
  for (const ControlTemplate& control : dialogTemplate->controls) {
    QWidget* widget = builder.Add(control);
    // Kept in template order, so widgets[i] belongs to controls[i] when controls are placed again.
    widgets.push_back(widget);
    if (control.id != IDC_STATIC) m_controls.emplace(control.id, widget);
  }
  // A text longer than its control's room (a translation, a wider font)
  // widens the whole window, so that every text shows whole (again while
  // the rounding to pixels leaves one short).
  for (int pass = 0; pass < kWideningPasses; ++pass) {
    // A ratio of 1.2 widens the horizontal units by 20% and places every control again; passes
    // compound through Widen.
    const double widening = WindowTextWidthRatio(*window);
    if (widening <= 1.0) break;
    builder.Widen(widening);
    for (std::size_t i = 0; i < widgets.size(); ++i) builder.Place(widgets[i], dialogTemplate->controls[i]);
  }
  // Set after the widening passes, so the width grows with the texts while the height keeps its
  // template size.
  window->setFixedSize(builder.Units().X(dialogTemplate->cx), builder.Units().Y(dialogTemplate->cy));
  return true;
}

// Safe to call twice: the window pointer is cleared before the hooks, so a later call from
// ~DialogWindow returns here. OnDestroy still sees the control map, and PostNcDestroy runs last
// because it may delete this dialog.
void TemplateDialog::Detach() {
  if (m_pWindow == nullptr) return;
  m_pWindow->Disown();
  m_pWindow = nullptr;
  // No timer or posted message reaches this dialog any more.
  delete m_pTarget;
  m_pTarget = nullptr;
  OnDestroy();
  m_controls.clear();
  PostNcDestroy();
}

void TemplateDialog::Dispatch(int id, unsigned code) { OnCommand(id, code); }

bool TemplateDialog::PreTranslateKeyDown(std::uint32_t) { return false; }

void TemplateDialog::OnEnterKey() {}

void TemplateDialog::OnHelpInfo() {}

platform::LParam TemplateDialog::OnTargetMessage(const platform::Message& message) {
  if (message.id == platform::kTimerMessage) {
    OnTimer(message.wParam);
    return 0;
  }
  if (message.id == WM_COMMAND) {
    // Low 16 bits are the id and high bits the code: 0x030003E9 gives id 1001 with kEditChange.
    Dispatch(static_cast<int>(message.wParam & 0xFFFF), static_cast<unsigned>(message.wParam >> 16));
    return 0;
  }
  return OnMessage(message);
}

bool TemplateDialog::OnInitDialog() { return true; }

void TemplateDialog::OnOK() { EndDialog(platform::IDOK); }

void TemplateDialog::OnCancel() { EndDialog(platform::IDCANCEL); }

bool TemplateDialog::OnCommand(int id, unsigned code) {
  // Any other notification is reported as unhandled.
  if (code != kClicked) return false;
  if (id == platform::IDOK) {
    OnOK();
    return true;
  }
  if (id == platform::IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

void TemplateDialog::OnTimer(platform::WParam) {}

platform::LParam TemplateDialog::OnMessage(const platform::Message&) { return 0; }

void TemplateDialog::OnDestroy() {}

void TemplateDialog::PostNcDestroy() {}

// --- Timers and posted messages ------------------------------------------------

void TemplateDialog::SetTimer(platform::WParam number, std::uint32_t intervalMs) {
  // Without a window, timers are silently not set.
  if (m_pTarget != nullptr) m_pTarget->SetTimer(number, intervalMs);
}

bool TemplateDialog::KillTimer(platform::WParam number) {
  return m_pTarget != nullptr && m_pTarget->KillTimer(number);
}

bool TemplateDialog::HasTimer(platform::WParam number) const {
  return m_pTarget != nullptr && m_pTarget->HasTimer(number);
}

void TemplateDialog::PostCommand(int id, unsigned code) {
  // Packs the same way OnTargetMessage unpacks: PostCommand(1001, kEditChange) posts 0x030003E9.
  const auto wParam = static_cast<platform::WParam>(static_cast<std::uint16_t>(id)) |
                      (static_cast<platform::WParam>(code & 0xFFFF) << 16);
  PostMessage(WM_COMMAND, wParam, 0);
}

void TemplateDialog::PostMessage(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  if (m_pTarget != nullptr) m_pTarget->Post(message, wParam, lParam);
}

}  // namespace ui
