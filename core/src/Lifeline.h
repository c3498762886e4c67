// Lifeline: tells code whether the object it runs on survived a call out of
// it. A client message runs the host's callback, and the host may end the
// core there (which destroys the commands and their windows) or destroy a
// window; an object whose calls reach the host takes a Watch of its lifeline
// before such a call and returns at once when the watch reports it gone.
#pragma once

#include <memory>
#include <utility>

class Lifeline {
 public:
  // Whether the object that held the lifeline still exists.
  class Watch {
   public:
    explicit operator bool() const { return *m_alive; }

   private:
    friend class Lifeline;
    explicit Watch(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) {}
    std::shared_ptr<const bool> m_alive;
  };

  Lifeline() = default;
  // A copy belongs to another object: it has a lifeline of its own.
  Lifeline(const Lifeline&) : Lifeline() {}
  Lifeline& operator=(const Lifeline&) { return *this; }
  ~Lifeline() { *m_alive = false; }

  Watch Take() const { return Watch(m_alive); }

 private:
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
