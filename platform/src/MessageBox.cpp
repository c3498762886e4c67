/*
 * Routes every message box through one process-wide state: a scripted responder if one is
 * installed, otherwise a presenter when the environment is not headless, otherwise a line on
 * stderr and the default answer. Setters change that state under its mutex. ShowMessageBox copies
 * what it needs under the lock and calls out without holding it. Scripted responders stack: each
 * constructor installs itself and each destructor restores the responder it replaced, so they must
 * be destroyed in reverse order of creation.
 */
#include "MessageBox.h"

#include "Headless.h"
#include "Text.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// The mutex guards the presenter, the responder, the app name and each responder's answer lists;
// neverBlock is atomic and is read without the lock.
struct State {
  std::mutex mutex;
  MessageBoxPresenter presenter;
  ScriptedMessageBoxResponder* responder = nullptr;
  std::wstring appName;
  std::atomic<bool> neverBlock{false};
};

State& TheState() {
  static State state;
  return state;
}

// Prints "caption: text" and returns the default button, so the caller carries on as if the user
// had accepted it.
int AnswerHeadless(const MessageBoxRequest& request) {
  std::string line;
  if (!request.caption.empty()) line = WideToUtf8(request.caption) + ": ";
  line += WideToUtf8(request.text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return DefaultMessageBoxAnswer(request.flags);
}

}  // namespace

// Any type bits not listed here give a box with OK alone.
std::vector<int> MessageBoxButtons(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

int DefaultMessageBoxAnswer(unsigned flags) {
  const std::vector<int> buttons = MessageBoxButtons(flags);
  // The default-button bits sit from bit 8 up, so flags holding 1 << 8 on MB_YESNO pick index 1,
  // IDNO; an index past the last button falls back to the first.
  const std::size_t index = (flags & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.presenter = std::move(presenter);
}

void SetMessageBoxAppName(std::wstring name) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.appName = std::move(name);
}

void SetMessageBoxNeverBlock(bool neverBlock) { TheState().neverBlock = neverBlock; }

bool MessageBoxNeverBlocks() { return TheState().neverBlock; }

bool MessageBoxIsHeadless() {
  State& state = TheState();
  if (state.neverBlock) return true;
  {
    std::lock_guard lock(state.mutex);
    if (!state.presenter) return true;
  }
  const char* offscreenBoxes = std::getenv("XELTO_SHOW_OFFSCREEN_BOXES");
  // Even in a headless environment, setting the variable to exactly "1" still lets the presenter
  // run.
  return EnvironmentIsHeadless() && !(offscreenBoxes && std::strcmp(offscreenBoxes, "1") == 0);
}

int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags, void* owner) {
  MessageBoxRequest request{std::wstring(text), std::wstring(caption), flags, owner};
  State& state = TheState();
  ScriptedMessageBoxResponder* responder = nullptr;
  MessageBoxPresenter presenter;
  {
    std::lock_guard lock(state.mutex);
    responder = state.responder;
    presenter = state.presenter;
    // An empty caption takes the app name, which is read under the same lock.
    if (request.caption.empty()) request.caption = state.appName;
  }
  // A scripted responder takes precedence over everything, including never-block mode.
  if (responder) return responder->Respond(request);
  if (!MessageBoxIsHeadless() && presenter) {
    // The presenter runs without our lock: a modal box pumps events, and an
    // event handler may show a box of its own.
    if (const std::optional<int> answer = presenter(request)) return *answer;
  }
  // Also reached when the presenter returns no answer.
  return AnswerHeadless(request);
}

ScriptedMessageBoxResponder::ScriptedMessageBoxResponder(std::vector<int> answers)
    : m_answers(std::move(answers)) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  m_previous = state.responder;
  state.responder = this;
}

// Restores whatever this responder replaced, which is why responders must be destroyed in the
// reverse order of their creation.
ScriptedMessageBoxResponder::~ScriptedMessageBoxResponder() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.responder = m_previous;
}

void ScriptedMessageBoxResponder::QueueAnswer(int answer) {
  std::lock_guard lock(TheState().mutex);
  m_answers.push_back(answer);
}

std::vector<MessageBoxRequest> ScriptedMessageBoxResponder::Shown() const {
  std::lock_guard lock(TheState().mutex);
  return m_shown;
}

void ScriptedMessageBoxResponder::WhileShown(std::function<void(const MessageBoxRequest&)> whileShown) {
  std::lock_guard lock(TheState().mutex);
  m_whileShown = std::move(whileShown);
}

// The callback runs outside the lock, because the mutex is not recursive and the callback may call
// QueueAnswer or Shown; answers are consumed in order, and once they run out the default answer is
// returned.
int ScriptedMessageBoxResponder::Respond(const MessageBoxRequest& request) {
  std::function<void(const MessageBoxRequest&)> whileShown;
  {
    std::lock_guard lock(TheState().mutex);
    m_shown.push_back(request);
    whileShown = m_whileShown;
  }
  if (whileShown) whileShown(request);
  std::lock_guard lock(TheState().mutex);
  if (m_nextAnswer < m_answers.size()) return m_answers[m_nextAnswer++];
  return DefaultMessageBoxAnswer(request.flags);
}

}  // namespace platform
