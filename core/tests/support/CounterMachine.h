// A counter machine built in code, as the tests and the server-frames fuzz
// target make one the current machine.
#pragma once

#include <string>

#include "CQV_AxisMachine.h"

// Saves a machine file of that name (in the hardware folder) with axes X, Y
// and Z on counters 1, 2 and 3; false when it was not written.
inline bool SaveXyzCounterMachine(const std::wstring& name) {
  CQV_AxisMachine machine;
  for (int i = 0; i < 3; ++i) {
    machine.GetAxis(i)->SetLetter("XYZ"[i]);
    machine.GetAxis(i)->m_plugNumber = i + 1;
  }
  machine.MapAxisLetters();
  return machine.Save(name);
}
