// The count of call points of a re-entry test (CallPointLoop.h): the test
// drivers, the tests' host callbacks, the event pumps and the modal windows
// report each point they reach, and one of them may be armed to run an
// action there. Plain C++, header only: every test program may include it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

// The call points of the running session, counted in the order reached.
class CallPoints {
 public:
  static CallPoints& Get() {
    static CallPoints points;
    return points;
  }

  // A call point: counted with what it is; the action runs when it is the
  // one armed. Points reached inside the action are not counted.
  void Reached(const std::string& what) {
    if (!m_running || m_inAction) return;
    const std::size_t number = m_names.size();
    m_names.push_back(what);
    m_insideModal.push_back(m_modalProbe && m_modalProbe());
    if (!m_actAt || *m_actAt != number || !m_action) return;
    const std::function<void()> action = std::exchange(m_action, nullptr);
    m_actedAt = what;
    m_inAction = true;
    action();
    m_inAction = false;
    m_acted = true;
  }

  // The next pump to start is the host's own (the test's), not one of the
  // kit's: it is no call point (what the kit does inside it may be).
  void PassOverNextPump() { m_passOverPump = true; }
  // Whether a pump starting now is a call point.
  bool TakePump() { return !std::exchange(m_passOverPump, false); }

  // The action function of a test driver's script: each call is a point
  // "<prefix><call>".
  static std::function<void(const std::string&)> Hook(std::string prefix) {
    return [prefix = std::move(prefix)](const std::string& call) { Get().Reached(prefix + call); };
  }

  // Tells whether a modal window runs its loop at a point (the loop's way
  // of ending there by the application's quit needs one).
  void SetModalProbe(std::function<bool()> probe) { m_modalProbe = std::move(probe); }

  // Starts a run; `action` runs at point `actAt` (none: the run only counts).
  void Begin(std::optional<std::size_t> actAt, std::function<void()> action) {
    m_running = true;
    m_inAction = false;
    m_acted = false;
    m_actedAt.clear();
    m_passOverPump = false;
    m_actAt = actAt;
    m_action = std::move(action);
    m_names.clear();
    m_insideModal.clear();
  }
  // Ends the run: the points it reached.
  std::vector<std::string> End() {
    m_running = false;
    m_action = nullptr;
    return std::exchange(m_names, {});
  }
  bool Acted() const { return m_acted; }
  // The point the run's action ran at (empty: none).
  const std::string& ActedAt() const { return m_actedAt; }
  // The points reached so far in this run.
  std::size_t Count() const { return m_names.size(); }
  // For each point reached in this run: a modal window ran its loop there.
  const std::vector<bool>& InsideModal() const { return m_insideModal; }

 private:
  bool m_running = false;
  bool m_inAction = false;
  bool m_acted = false;
  bool m_passOverPump = false;
  std::optional<std::size_t> m_actAt;
  std::string m_actedAt;
  std::function<void()> m_action;
  std::function<bool()> m_modalProbe;
  std::vector<std::string> m_names;
  std::vector<bool> m_insideModal;
};

}  // namespace uitest
