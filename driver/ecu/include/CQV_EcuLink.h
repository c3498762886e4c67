// The transport under the unit connection: connects to the control unit at
// the address and port of the settings `EcuAddress` and `EcuPort`, keeps a
// 4096-byte receive buffer with typed and counted reads that retry a bounded
// number of times, sends frames, records its error state and writes the
// connection log "ECU.LOG" in debug mode. Reads take the bytes of the
// socket, or of a source in memory while one is set (ReceiveFrom).
//
// Every wait (readiness, connection) is in clock milliseconds (Clock.h), and
// blocks the thread: nothing is pumped meanwhile. Loop thread only.
#pragma once

#include "CWinsock.h"

#include <QPointer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

class CQV_EcuLink {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  // Receive attempts that may yield nothing before a read gives up, and the
  // readiness waits of one attempt.
  static constexpr int kMaxEmptyReceives = 15;
  static constexpr int kWaitsPerReceive = 3;
  static constexpr std::uint32_t kReceiveWaitMs = 1000;

  // Error states.
  static constexpr std::uint8_t kNoError = 0;
  static constexpr std::uint8_t kNoSocket = 1;
  static constexpr std::uint8_t kUnknownType = 4;
  static constexpr std::uint8_t kNothingReceived = 6;
  static constexpr std::uint8_t kConnectionClosed = 100;

  // Typed reads (ReadTyped): the stored form of each type.
  enum ReadType : int {
    kFlag32 = 0,     // 1 byte, stored as a 32-bit 1 or 0
    kByte = 1,       // 1 byte
    kRaw2 = 2,       // 2 bytes as received
    kInt32 = 3,      // 4 bytes, a 32-bit integer
    kRaw4 = 4,       // 4 bytes as received
    kRaw8 = 5,       // 8 bytes as received (a double)
    kRaw4Too = 6,    // 4 bytes as received
    kByteToo = 7,    // 1 byte
    kInt16 = 8,      // 2 bytes, a 16-bit integer
    kCounted = 9,    // the low byte of the count, as received
  };

  // Built-in unit address and port, when the settings hold none.
  static constexpr const wchar_t* kDefaultAddress = L"127.0.0.1";
  static constexpr std::uint32_t kDefaultPort = 23;

  // With logEnabled, opens "ECU.LOG" in the current folder (appending) and
  // writes the banner of a new connection; a log that cannot be opened is
  // dropped silently.
  CQV_EcuLink(platform::MessageTarget* owner, bool logEnabled, int speedMode);
  ~CQV_EcuLink();
  CQV_EcuLink(const CQV_EcuLink&) = delete;
  CQV_EcuLink& operator=(const CQV_EcuLink&) = delete;

  // Connects (replacing a connection that was open); on success the buffer
  // and the error state are cleared and the socket notifies reading,
  // out-of-band data, accept and close. On failure shows "Connection error
  // code %d (SOCKET_ERROR or INVALID_SOCKET)" and closes the link.
  bool Connect();
  void Close();
  bool IsConnected() const { return m_socketWindow && m_socketWindow->HasSocket(); }
  // While source is not null, reads take its bytes instead of the socket's;
  // the source must outlive its use.
  void ReceiveFrom(EcuByteSource* source) { m_input = source; }
  // Reads have a source: one in memory, else a connected socket.
  bool CanReceive() const { return m_input || IsConnected(); }
  int GetSpeedMode() const { return m_speedMode; }

  // Sends the frame whole; answers its length, 0 without socket, -1 when the
  // connection broke.
  int Send(const void* bytes, std::size_t length);
  // Switches read notifications on or off (close, accept and out-of-band
  // notifications stay on).
  void EnableReadNotifications(bool on);
  // Switches read notifications off, receives once into the free part of
  // the buffer from the source (after waiting for readability when nothing has arrived) and
  // answers the byte count.
  std::size_t ReceivePending(std::uint32_t waitMs);
  // The bounded receive: until the buffer holds `size` bytes (untilFull) or
  // after the first receive that yields something.
  void Fill(std::size_t size, bool untilFull);
  // Reads one value of the type (table above) into destination; on failure
  // the destination is left as it was and the error state tells why.
  void ReadTyped(void* destination, int type, int count = 0);
  // Reads count bytes; received tells how many arrived.
  void ReadBytes(void* destination, std::size_t& received, std::size_t count);
  // Reads and drops count bytes; false when they did not all arrive.
  bool SkipBytes(std::size_t count);
  bool WaitWritable(std::uint32_t limitMs) const;

  // Typed shorthands over ReadTyped; false when the read failed.
  bool ReadByte(std::uint8_t& value);
  bool ReadBool(bool& value);
  bool ReadU16(std::uint16_t& value);
  bool ReadU32(std::uint32_t& value);
  bool ReadDouble(double& value);
  bool ReadDoubles(double* values, std::size_t count);

  // Clears the error state and the buffer.
  void Reset();
  void SetError(std::uint8_t state) { m_errorState = state; }
  void ClearError() { m_errorState = kNoError; }
  std::uint8_t GetError() const { return m_errorState; }
  bool HasError() const { return m_errorState != kNoError; }
  std::size_t ByteCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }

  // Appends the text to the connection log (echoed on standard output).
  void WriteLog(std::wstring_view text);
  bool IsLogOpen() const { return m_log != nullptr; }
  // A trace of the link: into the connection log when it is enabled,
  // else on standard output.
  void Trace(std::wstring_view text);

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void OpenLog();
  // Moves the first n bytes out of the buffer (into destination when not null).
  void Consume(void* destination, std::size_t n);
  static std::size_t TypeSize(int type, int count);
  EcuByteSource* Source() const;

  // Both are Qt children of the driver's frame, which may go first.
  QPointer<platform::MessageTarget> m_owner;
  QPointer<CWinsock> m_socketWindow;
  EcuByteSource* m_input = nullptr;
  int m_speedMode;
  std::array<std::uint8_t, kBufferSize> m_buffer{};
  std::size_t m_count = 0;
  std::uint8_t m_errorState = kNoError;
  bool m_logEnabled;
  bool m_echo = false;
  std::unique_ptr<std::FILE, FileCloser> m_log;
};
