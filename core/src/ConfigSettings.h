// The process-wide settings record (CQV_ConfigSettings, laid out in
// XeltoCore.h): one static instance per deliverable, zero-filled at load and
// reached through a process-wide pointer. The scanner driver keeps the core's
// pointer and reads the same memory.
#pragma once

#include "XeltoCoreTypes.h"

// The record in use.
CQV_ConfigSettings* GetConfigSettings();

// Writes the defaults of every field into the record (size 160, version 1,
// then the documented defaults; SmoothFilter stays 0 until loaded).
void SetConfigSettingsDefaults(CQV_ConfigSettings& settings);
