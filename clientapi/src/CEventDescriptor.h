// CEventDescriptor: one descriptor for the library's whole life that a host
// adds to its own poll/select/Qt/GLib loop. It is an epoll instance watching
// the connection to the server: readable while bytes (or the server's end of
// the connection) wait on the connection, not readable while nothing waits
// or no connection is open. Connections come and go; the descriptor stays.
#pragma once

class CEventDescriptor {
 public:
  CEventDescriptor() = default;
  ~CEventDescriptor();
  CEventDescriptor(const CEventDescriptor&) = delete;
  CEventDescriptor& operator=(const CEventDescriptor&) = delete;

  // The descriptor, made on first use; -1 when the system refuses one.
  int Descriptor();
  // Watches a connection just opened; a connection closed is forgotten by
  // the system itself.
  void Watch(int connection);

 private:
  int m_epoll = -1;
};
