/*
 * Creates the epoll instance on first use and adds each new connection to it, so the host's loop
 * keeps watching one descriptor across reconnections.
 */
#include "CEventDescriptor.h"

#include <sys/epoll.h>
#include <unistd.h>

CEventDescriptor::~CEventDescriptor() {
  if (m_epoll >= 0) ::close(m_epoll);
}

int CEventDescriptor::Descriptor() {
  // EPOLL_CLOEXEC keeps a program run through exec from inheriting the instance.
  if (m_epoll < 0) m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
  return m_epoll;
}

void CEventDescriptor::Watch(int connection) {
  if (Descriptor() < 0 || connection < 0) return;
  // Level-triggered: readable for as long as anything waits unread.
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = connection;
  ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, connection, &event);
}
