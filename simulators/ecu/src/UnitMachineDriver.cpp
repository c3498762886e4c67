// The machine-driver program on the unit: identification, axis parameters,
// speeds, modes, moves and positions. Every command but the parameters is
// refused (status 1) while no driver runs.
#include "ControlUnit.h"

namespace ecusim {
namespace {

constexpr std::uint8_t kDriverOk = 0;
constexpr std::uint8_t kDriverRefused = 1;

void ReadAxes(platform::Archive& in, std::array<double, kMachineAxes>& values) {
  for (double& v : values) in >> v;
}

}  // namespace

bool ControlUnit::HandleMachineDriver(std::uint8_t code, platform::Archive& in, UnitOutput& out) {
  MachineDriverState& d = m_state.machineDriver;
  // Whether a driver runs is read from the disk again on each request, so an upload of EXEC2.BAT
  // or of the program changes the answers at once.
  const bool running = MachineDriverInstalled();
  const std::uint8_t status = running ? kDriverOk : kDriverRefused;
  platform::Archive reply = Reply(code);
  switch (code) {
    case DRIVER_INITPARAMS:
      // The parameters are stored even while no driver runs, and the reply carries no field of its
      // own.
      in.Read(d.parameters.data(), d.parameters.size());
      d.parametersReceived = true;
      break;
    case DRIVER_DETECTDRIVER:
    case DRIVER_IDENTIFIE: {
      const std::string name = running ? d.name : std::string();
      reply << running;
      // Only DETECTDRIVER adds the kept-positions flag after the running flag and a status after
      // the name; IDENTIFIE sends the running flag, the name length and the name.
      if (code == DRIVER_DETECTDRIVER) reply << (running && d.positionsKept);
      reply << std::uint8_t(name.size());
      reply.Write(name.data(), name.size());
      if (code == DRIVER_DETECTDRIVER) reply << status;
      break;
    }
    case DRIVER_MOTVITESSE: {
      std::uint8_t axis = 0;
      double speed = 0.0;
      in >> axis >> speed;
      // Axes are numbered from 1: axis 3 writes speeds[2], while 0 or a number above kMachineAxes
      // is refused and no speed changes.
      const bool valid = running && axis >= 1 && axis <= kMachineAxes;
      if (valid) d.speeds[axis - 1] = speed;
      reply << (valid ? kDriverOk : kDriverRefused);
      break;
    }
    // The mode is stored whether or not a driver runs; only the status tells the host which case
    // it was.
    case DRIVER_MOTMODE:
      in >> d.motorMode;
      reply << status;
      break;
    case DRIVER_MOTREFERENCE:
      if (running) d.positions.fill(0.0);
      reply << status;
      break;
    case DRIVER_MOTCOPPOS:
      // The positions go out with no status byte, and they are sent even while no driver runs.
      for (double v : d.positions) reply << v;
      break;
    case DRIVER_EXECMVT: {
      // The move is eight target positions.
      std::array<double, kMachineAxes> target{};
      ReadAxes(in, target);
      if (running) d.positions = target;
      reply << status;
      break;
    }
    case DRIVER_PRESETPOS: {
      std::array<double, kMachineAxes> preset{};
      // One byte before the axis values is read past and not kept.
      in.Skip(1);
      ReadAxes(in, preset);
      if (running) d.positions = preset;
      reply << status;
      break;
    }
    case DRIVER_MODES: {
      std::uint8_t which = 0, unused = 0, value = 0;
      in >> which >> unused >> value;
      // Only the low bit of the selector picks the slot, so even selectors write modes[0] and odd
      // ones modes[1]; the value is echoed after the status.
      d.modes[which & 1] = value;
      reply << status << value;
      break;
    }
    default: return false;
  }
  Emit(out, reply);
  return true;
}

}  // namespace ecusim
