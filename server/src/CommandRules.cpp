/*
 * Holds the length rule and printable name of every protocol id, and judges a request's whole
 * payload length before any handler decodes it. A constant table of rows gives each id a rule kind
 * and, where the rule needs one, a size. FindRow indexes the rows through a 256-slot table built
 * on first use. The dispatcher calls IsRequest to drop pushed and unknown ids, then
 * AcceptsPayloadLength to apply the row's rule, and uses CommandName to label its traces.
 */
#include "CommandRules.h"

#include "XeltoProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// How a payload's length is judged. A row's size means one whole payload length for Fixed, and the
// length of one record for the record rules.
enum class Rule {
  // A client that sends one of these gets no reply, since both IsRequest and the length check
  // refuse it.
  Pushed,          // sent by the server only
  Fixed,           // exactly `size` bytes
  NoneOrBool,      // 11: none, or bVisible
  InitXelto,       // 4: fixed part, calibration name, optional language
  Text,            // 17: a name filling the rest
  Positioning,     // 24: records of `size` bytes and any tail
  PositioningExt,  // 58: records of `size` bytes and the three longest tails
  Records,         // 34, 59: a count and its records of `size` bytes
  Probes,          // 43: probe records, visible, optional diameter
  SphereLine,      // 55: a point count and its points
  HighLevelInit    // 100: reserved, optional window
};

// One table entry; size stays 0 for rules that need none.
struct Row {
  std::uint8_t id;
  const char* name;
  Rule rule;
  std::size_t size = 0;
};

// Rows may come in any id order, because FindRow keys them by id. If an id were listed twice, the
// later row would win.
constexpr Row kRows[] = {
    {QV_SOCKET_INITXELTO, "QV_SOCKET_INITXELTO", Rule::InitXelto},
    {QV_SOCKET_ENDXELTO, "QV_SOCKET_ENDXELTO", Rule::Fixed, 2},
    {QV_SOCKET_INITMACHINE, "QV_SOCKET_INITMACHINE", Rule::Fixed, 1 + QV_WIRE_COUNTER_DESCRIPTION_SIZE},
    {QV_SOCKET_SETPRESETAXIS, "QV_SOCKET_SETPRESETAXIS", Rule::Fixed, 1 + 6 * 8},
    {QV_SOCKET_GETPRESETAXIS, "QV_SOCKET_GETPRESETAXIS", Rule::Fixed, 1},
    {QV_SOCKET_SETVIDEOSETTINGS, "QV_SOCKET_SETVIDEOSETTINGS", Rule::Fixed, 4},
    {QV_SOCKET_GETVIDEOSETTINGS, "QV_SOCKET_GETVIDEOSETTINGS", Rule::Fixed, 1},
    {QV_SOCKET_OPENVIDEOSETTINGWINDOW, "QV_SOCKET_OPENVIDEOSETTINGWINDOW", Rule::NoneOrBool},
    {QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED, "QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED", Rule::Fixed, 1},
    {QV_SOCKET_LOCKVIDEOSETTING, "QV_SOCKET_LOCKVIDEOSETTING", Rule::Fixed, 1},
    {QV_SOCKET_UNLOCKVIDEOSETTING, "QV_SOCKET_UNLOCKVIDEOSETTING", Rule::Fixed, 1},
    {QV_SOCKET_CLOSEVIDEOSETTINGWINDOW, "QV_SOCKET_CLOSEVIDEOSETTINGWINDOW", Rule::Fixed, 1},
    {QV_SOCKET_GETVIDEOSETTINGRECORDED, "QV_SOCKET_GETVIDEOSETTINGRECORDED", Rule::Fixed, 1},
    {QV_SOCKET_SETVIDEOSETTINGBYNAME, "QV_SOCKET_SETVIDEOSETTINGBYNAME", Rule::Text},
    {QV_SOCKET_SETLASERPERMANENT, "QV_SOCKET_SETLASERPERMANENT", Rule::Fixed, 2},
    {QV_SOCKET_SETBLUELED, "QV_SOCKET_SETBLUELED", Rule::Fixed, 2},
    {QV_SOCKET_SETHARDWAREFILTER, "QV_SOCKET_SETHARDWAREFILTER", Rule::Fixed, 2},
    {QV_SOCKET_SETEXTERNALTRIGGERDURATION, "QV_SOCKET_SETEXTERNALTRIGGERDURATION", Rule::Fixed, 3},
    {QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW, "QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW", Rule::Fixed, 1},
    {QV_SOCKET_SETSPHERECENTER, "QV_SOCKET_SETSPHERECENTER", Rule::Fixed, 1 + 3 * 8},
    {QV_SOCKET_OPENPOSITIONINGWINDOW, "QV_SOCKET_OPENPOSITIONINGWINDOW", Rule::Positioning, QV_WIRE_INDEX_SIZE},
    {QV_SOCKET_ISPOSITIONINGWINDOWOPENED, "QV_SOCKET_ISPOSITIONINGWINDOWOPENED", Rule::Fixed, 1},
    {QV_SOCKET_GETCALIBRATIONMATRIX, "QV_SOCKET_GETCALIBRATIONMATRIX", Rule::Fixed, 2},
    {QV_SOCKET_STARTSCAN, "QV_SOCKET_STARTSCAN", Rule::Fixed, 1},
    {QV_SOCKET_PAUSESCAN, "QV_SOCKET_PAUSESCAN", Rule::Fixed, 1},
    {QV_SOCKET_SETMACHINEPOSITION, "QV_SOCKET_SETMACHINEPOSITION", Rule::Fixed, QV_REQUEST_SETPOSE_SIZE},
    {QV_SOCKET_INITACQUISITION, "QV_SOCKET_INITACQUISITION", Rule::Fixed, QV_REQUEST_INITACQUISITION_SIZE},
    {QV_SOCKET_BEGINACQUISITION, "QV_SOCKET_BEGINACQUISITION", Rule::Fixed, 1},
    {QV_SOCKET_ENDACQUISITION, "QV_SOCKET_ENDACQUISITION", Rule::Fixed, 1},
    {QV_SOCKET_GETXYZLASERLINE, "QV_SOCKET_GETXYZLASERLINE", Rule::Fixed, 1},
    {QV_SOCKET_OPENSCANWINDOW, "QV_SOCKET_OPENSCANWINDOW", Rule::Records, QV_WIRE_INDEX_SIZE},
    {QV_SOCKET_GETLASERLINE, "QV_SOCKET_GETLASERLINE", Rule::Fixed, 5},
    {QV_SOCKET_GETSENSORTYPE, "QV_SOCKET_GETSENSORTYPE", Rule::Fixed, 1},
    {QV_SOCKET_CALLBACK, "QV_SOCKET_CALLBACK", Rule::Pushed},
    {QV_SOCKET_SETSENSORSTATE, "QV_SOCKET_SETSENSORSTATE", Rule::Fixed, 2},
    {QV_SOCKET_GETHARDWAREFILTER, "QV_SOCKET_GETHARDWAREFILTER", Rule::Fixed, 1},
    {QV_SOCKET_STOPSCAN, "QV_SOCKET_STOPSCAN", Rule::Fixed, 1},
    {QV_SOCKET_GETLASTERRORSTRING, "QV_SOCKET_GETLASTERRORSTRING", Rule::Fixed, 2},
    {QV_SOCKET_PROBEOPENCALIBRATIONWINDOW, "QV_SOCKET_PROBEOPENCALIBRATIONWINDOW", Rule::Probes, QV_WIRE_PROBE_SIZE},
    {QV_SOCKET_PROBEADDPOSITION, "QV_SOCKET_PROBEADDPOSITION", Rule::Fixed, 1 + QV_WIRE_POSE_SIZE + 1},
    {QV_SOCKET_PROBEDELLASTPOSITION, "QV_SOCKET_PROBEDELLASTPOSITION", Rule::Fixed, 2},
    {QV_SOCKET_PROBEGETCALIBRATION, "QV_SOCKET_PROBEGETCALIBRATION", Rule::Fixed, 2},
    {QV_SOCKET_OPENSCANNERPROPERTIESWINDOW, "QV_SOCKET_OPENSCANNERPROPERTIESWINDOW", Rule::Fixed, 5},
    {QV_SOCKET_GETPOSITIONINGTOOLPATH, "QV_SOCKET_GETPOSITIONINGTOOLPATH", Rule::Fixed, 9},
    {QV_SOCKET_STARTSCANNERACQPOSITIONING, "QV_SOCKET_STARTSCANNERACQPOSITIONING", Rule::Fixed, 1},
    {QV_SOCKET_GETCALIBRATIONFILELIST, "QV_SOCKET_GETCALIBRATIONFILELIST", Rule::Fixed, 1},
    {QV_SOCKET_SPHERECALIBRATIONBEGIN, "QV_SOCKET_SPHERECALIBRATIONBEGIN", Rule::Fixed,
     QV_REQUEST_SPHERECALIBRATIONBEGIN_SIZE},
    {QV_SOCKET_SPHERECALIBRATIONADDLASERLINE, "QV_SOCKET_SPHERECALIBRATIONADDLASERLINE", Rule::SphereLine},
    {QV_SOCKET_SPHERECALIBRATION, "QV_SOCKET_SPHERECALIBRATION", Rule::Fixed, 1},
    {QV_SOCKET_SETNOMACHINEPOSITIONAVAILABLE, "QV_SOCKET_SETNOMACHINEPOSITIONAVAILABLE", Rule::Fixed, 1},
    {QV_SOCKET_OPENPOSITIONINGWINDOWEXT, "QV_SOCKET_OPENPOSITIONINGWINDOWEXT", Rule::PositioningExt,
     QV_WIRE_INDEX_EXT_SIZE},
    {QV_SOCKET_OPENSCANWINDOWEXT, "QV_SOCKET_OPENSCANWINDOWEXT", Rule::Records, QV_WIRE_INDEX_EXT_SIZE},
    {QV_SOCKET_SETAPPLICATIONHWND, "QV_SOCKET_SETAPPLICATIONHWND", Rule::Fixed, 5},
    {QV_SOCKET_BEGINPROBECALIBRATION, "QV_SOCKET_BEGINPROBECALIBRATION", Rule::Fixed, 2},
    {QV_SOCKET_PROBECALIBRATIONEND, "QV_SOCKET_PROBECALIBRATIONEND", Rule::Fixed, 1},
    {QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT, "QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT", Rule::HighLevelInit},
    {QV_SOCKET_HL_VIDEOSETUP, "QV_SOCKET_HL_VIDEOSETUP", Rule::Fixed, 1},
    {QV_SOCKET_HL_POSITIONING, "QV_SOCKET_HL_POSITIONING", Rule::Fixed, 1},
    {QV_SOCKET_HL_SCAN, "QV_SOCKET_HL_SCAN", Rule::Fixed, 1},
    {QV_SOCKET_HL_OPTIONS, "QV_SOCKET_HL_OPTIONS", Rule::Fixed, 1},
    {QV_SOCKET_HL_SCAN_FINISHED, "QV_SOCKET_HL_SCAN_FINISHED", Rule::Pushed},
};

const Row* FindRow(std::uint8_t id) {
  // Built once, on the first call, through a function-local static that C++ initialises only once.
  // Slots of ids without a row stay null, so any byte value is a valid index.
  static const std::array<const Row*, 256> table = [] {
    std::array<const Row*, 256> rows{};
    for (const Row& row : kRows) rows[row.id] = &row;
    return rows;
  }();
  return table[id];
}

// The position of the first NUL at or after `from`, or `length` when none.
std::size_t FindNul(const std::uint8_t* payload, std::size_t length, std::size_t from) {
  // The `from < length` guard keeps memchr from receiving a wrapped-around size. For example, from
  // 6 on a 6-byte payload returns 6, which callers read as no NUL found.
  const void* nul = from < length ? std::memchr(payload + from, 0, length - from) : nullptr;
  return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - payload) : length;
}

// The calibration name from offset 6, then an optional language; each text
// ends with its NUL and nothing follows the last one.
bool InitXeltoLength(const std::uint8_t* payload, std::size_t length) {
  // Bytes 1 to 5 are the fixed part, so a 6-byte payload has no name and fails. For example,
  // length 10 with the name's NUL at 9 gives nameEnd + 1 == 10 and is accepted without a language.
  const std::size_t nameEnd = FindNul(payload, length, 6);
  if (nameEnd == length) return false;
  if (nameEnd + 1 == length) return true;
  // With a language, its NUL must be the last byte. For example, a name NUL at 9 and length 14
  // need the next NUL at 13. A missing NUL yields length, and length + 1 never equals length.
  return FindNul(payload, length, nameEnd + 1) + 1 == length;
}

// Byte 2 holds the record count, so the records run from offset 3 to t. Whatever follows must have
// one of the lengths in kPositioningTailLengths from index firstTail on. For example, 3 records of
// 10 bytes give t = 33, so a 40-byte payload needs 7 in that list.
bool PositioningLength(const std::uint8_t* payload, std::size_t length, std::size_t recordSize,
                       std::size_t firstTail) {
  // Below 3 bytes there is no count byte to read.
  if (length < 3) return false;
  // The count is one byte, so at most 255 records are multiplied in here.
  const std::size_t t = 3 + recordSize * payload[2];
  const auto* tails = std::begin(kPositioningTailLengths) + firstTail;
  // Testing length >= t first keeps length - t from wrapping around to a huge value.
  return length >= t && std::find(tails, std::end(kPositioningTailLengths), length - t) != std::end(kPositioningTailLengths);
}

bool SphereLineLength(const std::uint8_t* payload, std::size_t length) {
  // The header must be present before the count in bytes 1 to 4 is read.
  if (length < QV_REQUEST_SPHERELINE_HEADER_SIZE) return false;
  std::uint32_t count;
  // memcpy avoids an unaligned read; the count is taken in the host's byte order.
  std::memcpy(&count, payload + 1, 4);
  // Widening to 64 bits before the multiply keeps a huge count from wrapping into a small product
  // that could match the length. A count of 3 needs exactly the header plus three points.
  return length == QV_REQUEST_SPHERELINE_HEADER_SIZE + std::uint64_t{QV_WIRE_POINT_SIZE} * count;
}

// A build-time check that these three window-opening requests stay classed as waiting for a
// person; changing their classification breaks the build here.
static_assert(WaitsForAPerson(QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW) && WaitsForAPerson(QV_SOCKET_OPENSCANNERPROPERTIESWINDOW) &&
              WaitsForAPerson(QV_SOCKET_HL_OPTIONS));

}  // namespace

// For traces: an id without a row, such as a corrupt first byte, prints Unknown instead of
// failing.
const char* CommandName(std::uint8_t id) {
  const Row* row = FindRow(id);
  return row ? row->name : "Unknown";
}

// False for pushed ids as well as unknown ones, so ExecuteCommand drops both silently.
bool IsRequest(std::uint8_t id) {
  const Row* row = FindRow(id);
  return row != nullptr && row->rule != Rule::Pushed;
}

bool AcceptsPayloadLength(const std::uint8_t* payload, std::size_t length) {
  // A zero length is refused before payload[0] is read.
  const Row* row = length != 0 ? FindRow(payload[0]) : nullptr;
  if (row == nullptr) return false;
  switch (row->rule) {
    case Rule::Pushed:
      return false;
    case Rule::Fixed:
      // Fixed sizes include the id byte; for example, GETPRESETAXIS is the id alone, 1 byte.
      return length == row->size;
    case Rule::NoneOrBool:
      // The id alone, or the id followed by one flag byte.
      return length == 1 || length == 2;
    case Rule::InitXelto:
      return InitXeltoLength(payload, length);
    case Rule::Text:
      // The first NUL after the id must be the last byte. For example, the text "ab" gives length
      // 4: the id, two letters and the NUL. An empty text, just the id and a NUL, gives length 2
      // and is accepted.
      return length >= 2 && FindNul(payload, length, 1) + 1 == length;
    case Rule::Positioning:
      return PositioningLength(payload, length, row->size, 0);
    case Rule::PositioningExt:
      return PositioningLength(payload, length, row->size, kFirstExtendedTail);
    case Rule::Records:
      // Byte 1 is the count; for example, 2 records need exactly 2 + 2 × size bytes.
      return length >= 2 && length == 2 + row->size * payload[1];
    case Rule::Probes:
      // After the id, the count and the records come either one more byte, or that byte and 8 more
      // for the optional diameter.
      return length >= 2 && (length == 3 + row->size * payload[1] || length == 11 + row->size * payload[1]);
    case Rule::SphereLine:
      return SphereLineLength(payload, length);
    case Rule::HighLevelInit:
      // Either the id and 4 reserved bytes, or those followed by 4 more bytes for the optional
      // window.
      return length == 5 || length == 9;
  }
  // Reached only by a value outside the listed rules, since every enumerator returns inside the
  // switch.
  return false;
}
