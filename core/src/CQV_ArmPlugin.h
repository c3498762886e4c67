// CQV_ArmPlugin: the light binding of an arm plug-in through which the core
// makes all its arm calls. It opens <folder of the host program>/<short>/
// QV<short>.so (that folder current during the load, the previous current
// folder restored) and binds ten exports; it shows no message.
//
// A call whose export is missing answers without calling: false for
// IsConnected, GetParameter and SetParameter, -1 for the others.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ArmFunctions.h"
#include "DynamicLibrary.h"
#include "Lifeline.h"

// The button states of an arm, one byte per button, sized from the arm's
// "NbButtons" up to a fixed bound.
struct ArmButtons {
  static constexpr int kMaxButtons = 64;

  int count = 0;  // the arm's "NbButtons"; 0 when it has none or does not say
  std::array<std::uint8_t, kMaxButtons> state{};

  // The button that ends an acquisition is pressed: byte 1 with two or more
  // buttons, byte 0 with one; never with none.
  bool IsPressed() const;
};

class CQV_ArmPlugin {
 public:
  // Opens the plug-in of the short name and binds its ten exports; valid
  // exactly when all ten were found. An invalid short name opens nothing.
  explicit CQV_ArmPlugin(const std::wstring& shortName);
  ~CQV_ArmPlugin();
  CQV_ArmPlugin(const CQV_ArmPlugin&) = delete;
  CQV_ArmPlugin& operator=(const CQV_ArmPlugin&) = delete;

  bool IsValid() const { return m_bValid; }
  bool IsLibraryLoaded() const { return m_library.IsOpen(); }
  // An arm's call may wait for its device and let the host run: the host
  // may end the core there, which releases and deletes this binding. A
  // caller that goes on after a call takes a watch first.
  Lifeline::Watch Alive() const { return m_lifeline.Take(); }
  // Frees the library and forgets every export.
  void Release();

  bool IsConnected() const;
  int BeginArm() const;
  int EndArm() const;
  int BeginAcquisition(int mode) const;
  int EndAcquisition() const;
  bool GetParameter(const char* name, void* value) const;
  bool SetParameter(const char* name, const void* value) const;

  // The pose of the current trigger (16 doubles) and the button states; the
  // arm's answer (1 pose, 2 no pose for this trigger, else failure). An arm
  // that reports more buttons than ArmButtons holds answers -1 uncalled, and
  // so does a binding that went while its button count was asked.
  int GetTriggeredPosition(double pose[16], ArmButtons& buttons) const;
  // The button that ends an acquisition is pressed now. Not pressed when the
  // arm has no button, does not tell how many, or does not answer 1, nor
  // when the binding went while its button count was asked.
  bool IsButtonPressed() const;
  // "TriggerDuration": the low 16 bits of the value the arm writes; false
  // when the arm does not know the parameter.
  bool GetTriggerDuration(std::uint16_t& duration) const;

 private:
  // The arm's "NbButtons"; -1 when it reports more than ArmButtons holds.
  int ButtonCount() const;

  platform::DynamicLibrary m_library;
  bool m_bValid = false;
  ArmFunctions m_functions;
  Lifeline m_lifeline;
};

// The process-wide arm plug-in of the high-level mode, through which the core
// and its windows make every arm call: bound by the high-level initialisation
// of an arm machine, ended and released when the core ends. Used on the
// user-interface thread only.
//
// The bound plug-in; null while none is.
CQV_ArmPlugin* GetArmPlugin();
// Makes `plugin` the process-wide one; a plug-in bound before is ended and
// released first (EndArmPlugin).
void SetArmPlugin(std::unique_ptr<CQV_ArmPlugin> plugin);
// Ends the bound plug-in (EndArm), frees its library and drops it; nothing
// when none is bound.
void EndArmPlugin();
