#include "SignalWatch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

constexpr std::uint32_t kSignalMessage = 0x8001;  // WM_APP + 1: wParam is the signal number

// The pipe each signal is written to, as its descriptor + 1 so that the
// zero of static storage means none.
std::atomic<int> g_pipeOf[NSIG];

int PipeOf(int number) { return g_pipeOf[number].load() - 1; }
void SetPipeOf(int number, int pipe) { g_pipeOf[number].store(pipe + 1); }

extern "C" void WriteSignalToPipe(int number) {
  const int savedErrno = errno;
  const int pipe = PipeOf(number);
  if (pipe >= 0) {
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe drops the signal; the ones already written stand for it.
    [[maybe_unused]] const ssize_t written = ::write(pipe, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

SignalWatch::SignalWatch(std::initializer_list<int> signalNumbers, std::function<void(int)> onSignal)
    : m_onSignal(std::move(onSignal)),
      m_window(nullptr, [this](const Message& message) {
        if (message.id == kSignalMessage && m_onSignal) m_onSignal(static_cast<int>(message.wParam));
        return LParam{0};
      }) {
  static_assert(NSIG <= 256, "a signal number is written as one byte");
  if (::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  m_readable = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
  QObject::connect(m_readable.get(), &QSocketNotifier::activated, [this] { Drain(); });
  m_active = true;
  for (const int number : signalNumbers) {
    if (number <= 0 || number >= NSIG) {
      m_active = false;
      continue;
    }
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    Caught caught{number, {}, PipeOf(number)};
    SetPipeOf(number, m_pipe[1]);
    if (::sigaction(number, &action, &caught.previous) != 0) {
      SetPipeOf(number, caught.previousPipe);
      m_active = false;
      continue;
    }
    m_caught.push_back(caught);
  }
}

SignalWatch::~SignalWatch() {
  // Newest first, so that overlapping watches unwind in order.
  for (auto caught = m_caught.rbegin(); caught != m_caught.rend(); ++caught) {
    ::sigaction(caught->number, &caught->previous, nullptr);
    SetPipeOf(caught->number, caught->previousPipe);
  }
  m_readable.reset();
  for (const int end : m_pipe)
    if (end >= 0) ::close(end);
}

void SignalWatch::Drain() {
  unsigned char numbers[64];
  ssize_t count;
  while ((count = ::read(m_pipe[0], numbers, sizeof numbers)) > 0)
    for (ssize_t i = 0; i < count; ++i) m_window.Post(kSignalMessage, numbers[i]);
}

}  // namespace platform
