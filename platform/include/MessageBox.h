// Message boxes with the Windows button, icon and answer numbers.
//
// ShowMessageBox picks one of three ways to answer:
//  1. a scripted responder, when a test has one alive (it records the box and
//     answers from its queue, else the default button);
//  2. a presenter installed by the user-interface layer (a QMessageBox), when
//     there is a screen to show it on and blocking is allowed;
//  3. headless: caption and text go to standard error and the default button
//     answers. This is the way when no presenter is installed, when
//     QT_QPA_PLATFORM is "offscreen" or "minimal", when there is no display,
//     or when the process has switched on "never block" (a server).
// Tests that answer the presenter's boxes as a person does, on the offscreen
// screen, set the environment variable XELTO_SHOW_OFFSCREEN_BOXES to 1: the
// environment then counts as having a screen for boxes (each library of the
// process reads it at every box).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Buttons (the low four bits of the flags).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONHAND = MB_ICONERROR;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr unsigned MB_ICONMASK = 0xF0;
// Default button.
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;
// Window order.
constexpr unsigned MB_TOPMOST = 0x40000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest {
  std::wstring text;
  std::wstring caption;
  unsigned flags = MB_OK;
  void* owner = nullptr;  // the owner window (a QWidget* in this process), or null
};

// Shows a box and answers the button chosen (IDOK...IDNO).
int ShowMessageBox(std::wstring_view text, std::wstring_view caption, unsigned flags,
                   void* owner = nullptr);

// The answers of the box's buttons from left to right; an unknown button set
// counts as MB_OK.
std::vector<int> MessageBoxButtons(unsigned flags);
// The answer of the default button (the first one when the flags name a
// button the box does not have).
int DefaultMessageBoxAnswer(unsigned flags);

// Shows a box and answers the button; no value when it cannot show it here
// (ShowMessageBox then answers headless).
using MessageBoxPresenter = std::function<std::optional<int>(const MessageBoxRequest&)>;
// Installs the presenter (an empty function removes it).
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// The caption of a box shown without one: the name of the library that shows
// it (each library of the kit sets its own), as the class library's boxes
// show their application's name. Until it is set such a box has none.
void SetMessageBoxAppName(std::wstring name);

// A process that must never wait for a person (a server) switches this on:
// every box then takes the headless way.
void SetMessageBoxNeverBlock(bool neverBlock);
bool MessageBoxNeverBlocks();

// True when a box shown now would take the headless way.
bool MessageBoxIsHeadless();

// For tests: while alive, every box is recorded and answered from the queue
// (the default button once the queue is empty). Responders nest; the newest
// answers.
class ScriptedMessageBoxResponder {
 public:
  explicit ScriptedMessageBoxResponder(std::vector<int> answers = {});
  ~ScriptedMessageBoxResponder();
  ScriptedMessageBoxResponder(const ScriptedMessageBoxResponder&) = delete;
  ScriptedMessageBoxResponder& operator=(const ScriptedMessageBoxResponder&) = delete;

  void QueueAnswer(int answer);
  // Runs `whileShown` with every box before it is answered, as things that
  // happen while a person looks at the box (outside the responder's lock).
  void WhileShown(std::function<void(const MessageBoxRequest&)> whileShown);
  // Every box shown while this responder answered, oldest first.
  std::vector<MessageBoxRequest> Shown() const;

  // Records the box and answers it (called by ShowMessageBox).
  int Respond(const MessageBoxRequest& request);

 private:
  ScriptedMessageBoxResponder* m_previous;
  std::vector<int> m_answers;
  std::size_t m_nextAnswer = 0;
  std::vector<MessageBoxRequest> m_shown;
  std::function<void(const MessageBoxRequest&)> m_whileShown;
};

}  // namespace platform
