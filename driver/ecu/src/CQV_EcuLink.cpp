/*
 * Wraps the connection to the unit and a receive buffer from which the decoders take typed values.
 * Connect builds a CWinsock from the configured address and port, clears the buffer and turns on
 * all socket notifications. The read methods take bytes from the front of m_buffer through
 * Consume, and call Fill to receive more from Source(), which is m_input when set and the
 * connected socket otherwise. An error set by Fill or ReadTyped stops every later read until
 * Reset. The Read* wrappers report it through HasError.
 */
#include "CQV_EcuLink.h"

#include "MessageBox.h"
#include "RegistrySettings.h"
#include "SocketApi.h"
#include "StringTable.h"
#include "Text.h"
#include "WaitCursor.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The unit's bytes are little-endian; raw reads store them as they come.
static_assert(std::endian::native == std::endian::little);

namespace {

// The full set, with read notices.
constexpr long kAllNotifications = platform::FD_READ | platform::FD_OOB | platform::FD_ACCEPT | platform::FD_CLOSE;
// Used while bytes are being decoded: it leaves out FD_READ, so no further read notice arrives
// while ReceivePending's caller is still taking bytes.
constexpr long kNotificationsWhileDecoding = platform::FD_OOB | platform::FD_ACCEPT | platform::FD_CLOSE;

}  // namespace

CQV_EcuLink::CQV_EcuLink(platform::MessageTarget* owner, bool logEnabled, int speedMode)
    : m_owner(owner), m_speedMode(speedMode), m_logEnabled(logEnabled) {
  // The log file is opened only when logging is enabled.
  if (m_logEnabled) OpenLog();
}

CQV_EcuLink::~CQV_EcuLink() { Close(); }

bool CQV_EcuLink::Connect() {
  // Any earlier socket window is dropped first, so a second Connect never leaves two sockets open.
  Close();
  ui::WaitCursor cursor;
  m_socketWindow = new CWinsock(m_owner.data());
  const std::string host = platform::WideToUtf8(ConfigString(L"EcuAddress", kDefaultAddress));
  const std::string port = platform::FormatInt(ConfigDword(L"EcuPort", kDefaultPort));
  // A negative result means no connection. The window is deleted again, so IsConnected is false
  // after the message box.
  if (m_socketWindow->Connect(host, port) < 0) {
    platform::ShowMessageBox(platform::FormatMessage(L"Connection error code %d (SOCKET_ERROR or INVALID_SOCKET)",
                                                     m_socketWindow->LastError()),
                             L"QVTDV", platform::MB_ICONERROR);
    Close();
    return false;
  }
  // Bytes of an earlier connection must not be taken for the start of a frame.
  Reset();
  EnableReadNotifications(true);
  return true;
}

void CQV_EcuLink::Close() {
  // m_socketWindow is owned here. Deleting null does nothing, so Close may run again, as the
  // destructor does after a failed Connect.
  delete m_socketWindow.data();
  m_socketWindow = nullptr;
}

int CQV_EcuLink::Send(const void* bytes, std::size_t length) {
  // Without a window nothing is sent and 0 is returned; otherwise the result is CWinsock::Send's
  // byte count or -1.
  return m_socketWindow ? m_socketWindow->Send(bytes, length) : 0;
}

void CQV_EcuLink::EnableReadNotifications(bool on) {
  if (m_socketWindow) m_socketWindow->AsyncSelect(on ? kAllNotifications : kNotificationsWhileDecoding);
}

// A read notice means that data waits: it is received at once.
std::size_t CQV_EcuLink::ReceivePending(std::uint32_t waitMs) {
  // Read notices stay off from here on. Only Connect turns them back on in the code shown.
  EnableReadNotifications(false);
  EcuByteSource* source = Source();
  // Nothing is received when there is no source or the buffer is already full; the current count
  // is returned.
  if (!source || m_count == kBufferSize) return m_count;
  ssize_t received = source->Receive(m_buffer.data() + m_count, kBufferSize - m_count);
  // A negative first receive gets one wait of up to waitMs and then one more try.
  if (received < 0 && source->WaitReadable(waitMs))
    received = source->Receive(m_buffer.data() + m_count, kBufferSize - m_count);
  // A zero or failed receive leaves the count unchanged.
  if (received > 0) m_count += static_cast<std::size_t>(received);
  return m_count;
}

// Each pass waits up to kWaitsPerReceive times kReceiveWaitMs for data and then receives anyway. A
// receive of zero or less counts as empty, and kMaxEmptyReceives of them set kNothingReceived.
// With untilFull false the first receive that brings bytes ends the call. A request larger than
// the buffer is cut to kBufferSize.
void CQV_EcuLink::Fill(std::size_t size, bool untilFull) {
  size = std::min(size, kBufferSize);
  if (m_count >= size) return;
  int emptyReceives = 0;
  while (m_errorState == kNoError) {
    if (emptyReceives >= kMaxEmptyReceives) {
      Trace(L"NbEssaisRecv>=15\n");
      m_errorState = kNothingReceived;
      break;
    }
    EcuByteSource* source = Source();
    if (!source) {
      Trace(L"Plus de socket\n");
      m_errorState = kNoSocket;
      break;
    }
    for (int wait = 0; wait < kWaitsPerReceive && !source->WaitReadable(kReceiveWaitMs); ++wait) {
    }
    const ssize_t received = source->Receive(m_buffer.data() + m_count, size - m_count);
    if (received <= 0) {
      ++emptyReceives;
      continue;
    }
    m_count += static_cast<std::size_t>(received);
    if (!untilFull || m_count >= size) break;
  }
}

// m_input is used even when the socket is not connected.
EcuByteSource* CQV_EcuLink::Source() const {
  if (m_input) return m_input;
  return IsConnected() ? m_socketWindow.data() : nullptr;
}

// Wire sizes: kFlag32 is one byte on the wire and is widened by ReadTyped. kCounted uses only the
// low 8 bits of count, so 256 gives 0.
std::size_t CQV_EcuLink::TypeSize(int type, int count) {
  switch (type) {
    case kFlag32:
    case kByte:
    case kByteToo: return 1;
    case kRaw2:
    case kInt16: return 2;
    case kInt32:
    case kRaw4:
    case kRaw4Too: return 4;
    case kRaw8: return 8;
    case kCounted: return static_cast<std::size_t>(count & 0xFF);
    default: return 0;
  }
}

void CQV_EcuLink::ReadTyped(void* destination, int type, int count) {
  // The check relies on kFlag32 and kCounted bounding the type values.
  if (type < kFlag32 || type > kCounted) {
    Trace(L"Type passé en paramètre inconnu\n");
    m_errorState = kUnknownType;
    return;
  }
  const std::size_t size = TypeSize(type, count);
  // A zero size, as for kCounted with a count of 256, reads nothing and sets no error.
  if (size == 0) return;
  while (m_errorState == kNoError && m_count < size) Fill(size, true);
  if (m_errorState != kNoError) return;
  if (type == kFlag32) {
    // Any nonzero byte becomes 1.
    const std::int32_t flag = m_buffer[0] != 0 ? 1 : 0;
    std::memcpy(destination, &flag, sizeof flag);
    Consume(nullptr, 1);
  } else if (type == kInt32) {
    // Built from little-endian bytes. The raw types below are copied in arrival order, which the
    // static_assert above makes correct.
    const std::uint32_t value = std::uint32_t(m_buffer[0]) | std::uint32_t(m_buffer[1]) << 8 |
                                std::uint32_t(m_buffer[2]) << 16 | std::uint32_t(m_buffer[3]) << 24;
    std::memcpy(destination, &value, sizeof value);
    Consume(nullptr, 4);
  } else if (type == kInt16) {
    const std::uint16_t value = static_cast<std::uint16_t>(m_buffer[0] | m_buffer[1] << 8);
    std::memcpy(destination, &value, sizeof value);
    Consume(nullptr, 2);
  } else {
    Consume(destination, size);
  }
}

// Takes what is already buffered, then receives more with untilFull false until count bytes have
// arrived or an error stops it. received tells how many came. For example, with count 10 and 4
// bytes buffered, 4 are taken and Fill asks for 6. A null destination discards the bytes.
void CQV_EcuLink::ReadBytes(void* destination, std::size_t& received, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(destination);
  received = 0;
  auto take = [&] {
    const std::size_t n = std::min(count - received, m_count);
    Consume(out ? out + received : nullptr, n);
    received += n;
  };
  take();
  while (received < count && m_errorState == kNoError) {
    Fill(std::min(count - received, kBufferSize), false);
    take();
  }
}

// Reads and drops count bytes so that the next frame starts at the right place.
bool CQV_EcuLink::SkipBytes(std::size_t count) {
  std::size_t received = 0;
  ReadBytes(nullptr, received, count);
  return received == count;
}

bool CQV_EcuLink::WaitWritable(std::uint32_t limitMs) const {
  return m_socketWindow && m_socketWindow->WaitWritable(limitMs);
}

// n must not exceed m_count. The rest of the buffer is moved to the front.
void CQV_EcuLink::Consume(void* destination, std::size_t n) {
  if (destination && n > 0) std::memcpy(destination, m_buffer.data(), n);
  std::memmove(m_buffer.data(), m_buffer.data() + n, m_count - n);
  m_count -= n;
}

bool CQV_EcuLink::ReadByte(std::uint8_t& value) {
  ReadTyped(&value, kByte);
  // The error state is sticky, so false may also come from an earlier failed read.
  return !HasError();
}

bool CQV_EcuLink::ReadBool(bool& value) {
  // The flag is read as an int32 even though its wire form is one byte.
  std::int32_t flag = value ? 1 : 0;
  ReadTyped(&flag, kFlag32);
  value = flag != 0;
  return !HasError();
}

bool CQV_EcuLink::ReadU16(std::uint16_t& value) {
  ReadTyped(&value, kInt16);
  return !HasError();
}

bool CQV_EcuLink::ReadU32(std::uint32_t& value) {
  ReadTyped(&value, kInt32);
  return !HasError();
}

bool CQV_EcuLink::ReadDouble(double& value) {
  ReadTyped(&value, kRaw8);
  return !HasError();
}

bool CQV_EcuLink::ReadDoubles(double* values, std::size_t count) {
  // Stops at the first error, so later entries keep their old values.
  for (std::size_t i = 0; i < count && !HasError(); ++i) ReadTyped(values + i, kRaw8);
  return !HasError();
}

// Clears the error and all buffered bytes. Connect calls it after every new connection.
void CQV_EcuLink::Reset() {
  m_errorState = kNoError;
  m_count = 0;
  m_buffer.fill(0);
}
