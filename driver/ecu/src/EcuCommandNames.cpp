/*
 * Maps each one-byte command code to a printable wide-string name for traces and messages. A fixed
 * list pairs codes with names, and a lazily built 256-slot table indexed by the code serves every
 * lookup, so no search happens at call time. Codes missing from the list, such as 9, map to an
 * empty string. Callers receive a reference into the static table, which stays valid for the life
 * of the program.
 */
#include "EcuCommandNames.h"

#include <array>

namespace {

// One entry of the code list. The name points to a wide literal with static storage, which the
// table copies on its first build.
struct NamedCode {
  std::uint8_t code;
  const wchar_t* name;
};

// Codes need not be contiguous. If a code were listed twice, the later entry would overwrite the
// earlier one when the table is built.
constexpr NamedCode kNames[] = {
    {0, L"UNKNOWN"},
    {1, L"TRFVERSION"},
    {2, L"C_ETAT_CAPTEUR"},
    {3, L"C_SET_HARDWARE_FILTER"},
    {4, L"C_SET_EXTERNAL_TRIGGER_DURATION"},
    {5, L"C_SET_SENSOR_STATE"},
    {6, L"C_GET_SCANNER_FIRMWARE_VERSION"},
    {7, L"C_SET_DEAD_PIXELS"},
    {8, L"C_ENABLE_HARDWARE_FILTER"},
    {10, L"STOP"},
    {11, L"C_STOP_WITHOUT_SENSOR_SWITCHOFF"},
    {12, L"MMM"},
    {13, L"C_ENABLE_AUTOMATIC_VIDEO_SETTINGS"},
    {14, L"C_VIDEO_SETTINGS_MODIFIED"},
    {20, L"C_SET_IO"},
    {21, L"C_GET_IO"},
    {40, L"I2C_ECRITURE_PUISSANCE_LASER"},
    {41, L"I2C_LECTURE_PUISSANCE_LASER"},
    {42, L"I2C_ECRITURE_TEMPS_INTEGRATION"},
    {43, L"I2C_LECTURE_TEMPS_INTEGRATION"},
    {44, L"I2C_ECRITURE_INCRUSTATEUR"},
    {47, L"C_SET_LASER_PERMANENT"},
    {48, L"C_SET_BLUE_LED"},
    {49, L"C_GET_BITMAP"},
    {50, L"LUT_ECRITURE"},
    {51, L"LUT_LECTURE"},
    {52, L"LUT_WRITE"},
    {53, L"LUT_READ"},
    {54, L"REGL"},
    {55, L"ZORAN_ECRITURE"},
    {58, L"ACQUISITION"},
    {80, L"FAIREMISEAJOURVERSIONECU"},
    {81, L"TELECHARGEMENTDRIVERENBATCHEXEC2"},
    {101, L"BMV_INIT"},
    {104, L"BMV_READ"},
    {105, L"BMV_READ_BMP"},
    {109, L"DRIVER_SETOFFORGLOG"},
    {110, L"DRIVER_SETOFFETAL"},
    {111, L"DRIVER_SETOFFMOTEUR"},
    {112, L"DRIVER_INITPARAMS"},
    {113, L"DRIVER_DETECTDRIVER"},
    {114, L"DRIVER_IDENTIFIE"},
    {115, L"DRIVER_MOTINFORME"},
    {116, L"DRIVER_MOTPRESET"},
    {117, L"DRIVER_MOTDEMARRE"},
    {118, L"DRIVER_MOTVITESSE"},
    {119, L"DRIVER_MOTMODE"},
    {120, L"DRIVER_MOTREFERENCE"},
    {121, L"DRIVER_MOTCOPPOS"},
    {122, L"DRIVER_EXECMVTANDWAIT"},
    {123, L"DRIVER_EXECMVT"},
    {124, L"DRIVER_SIMUMVT"},
    {125, L"DRIVER_PRESETPOS"},
    {126, L"DRIVER_MODES"},
    {127, L"DRIVER_GETDATA"},
    {130, L"START_CONTINUOUS_MODE"},
    {131, L"STOP_CONTINUOUS_MODE"},
    {135, L"CONTINUOUS_ACQUISITION"},
    {136, L"CONTINUOUS PEDALE"},
    {137, L"CONTINUOUS_VIDEO"},
    {138, L"C_REQUEST_ACQUISITION"},
    {139, L"C_REQUEST_QCNT"},
    {140, L"C_CLOSE_SOCKET"},
    {150, L"START_TOUCH_PROBE"},
    {151, L"STOP_TOUCH_PROBE"},
    {152, L"CONTINUOUS_TOUCH_PROBE"},
    {190, L"C_QCNT"},
    {191, L"C_QCNT2MM"},
    {200, L"C_DOS_TRANSFIC"},
    {201, L"C_DOS_RECUPFIC"},
    {204, L"C_CLOSE_SOCKET_AND_EXEC_DOS_CMD"},
    {205, L"C_DOS_CMD"},
    {253, L"T_CMD"},
    {254, L"R_CMD"},
    {255, L"E_CMD"},
};

// Built once, on first use.
const std::array<std::wstring, 256>& Table() {
  // A function-local static initialised by a lambda runs once, and C++11 makes that first
  // initialisation thread-safe.
  static const std::array<std::wstring, 256> table = [] {
    std::array<std::wstring, 256> t;
    // Every uint8_t fits the 256 slots, so no index check is needed. Slots left unassigned keep
    // their default-constructed empty string.
    for (const NamedCode& entry : kNames) t[entry.code] = entry.name;
    return t;
  }();
  return table;
}

}  // namespace

// Any code from 0 to 255 is a valid index. An unnamed code returns an empty string rather than
// failing.
const std::wstring& EcuCommandName(std::uint8_t code) { return Table()[code]; }
