/*
 * ArmInterface.h - the arm interface: the plain exports of an arm plug-in
 * ("<short>/QV<short>.so" beside the host program) that the core binds by name.
 *
 * QV_ARM_REQUIRED_EXPORTS(X) lists the 13 exports every arm plug-in must have,
 * as X(name, result, parameters); ProbeCalibration is optional. Each entry
 * defines a pointer type QV_ARM_PFN_<name>; a plug-in defines its exports as
 * `extern "C"` functions of exactly these types (QV_ARM_EXPORT gives them
 * default visibility).
 *
 * Fixed forms on this platform: booleans are one byte (non-zero is true),
 * integers 32-bit, the parent window a pointer-sized opaque value. A pose is
 * 16 doubles, a 4x4 matrix in column-major order (X axis in 0..2, Y in 4..6,
 * Z in 8..10, translation in 12..14, 0 0 0 1 in 3, 7, 11, 15). Button buffers
 * hold one byte per button (0 or 1); the caller sizes them from "NbButtons".
 * All calls come from the host's user-interface thread.
 *
 * Parameters the core uses: "TriggerDuration" (get: unsigned 16-bit at the
 * start of a 32-bit buffer), "NbButtons" (get: int32), "SynchronousModeSupported"
 * and "AsynchronousModeSupported" (get: one byte), "AcquisitionFrequency"
 * (set: int32 in Hz).
 *
 * The header compiles as C and as C++.
 */
#ifndef XELTO_ARM_INTERFACE_H
#define XELTO_ARM_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
#define QV_ARM_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define QV_ARM_EXPORT __attribute__((visibility("default")))
#endif

/* Results of GetTriggeredPosition. */
enum {
  QV_ARM_POSE_DELIVERED = 1, /* the pose buffer holds the pose of the trigger */
  QV_ARM_NO_POSE = 2         /* no pose for this trigger; any other value is a failure */
};

/* Methods and results of ProbeCalibration. */
enum {
  QV_PROBE_METHOD_SPHERE = 1, /* the probe's ball touches a sphere of known diameter */
  QV_PROBE_METHOD_PIVOT = 2,  /* the tip stays on one point while the arm turns */
  QV_PROBE_OK = 0,
  QV_PROBE_UNKNOWN_METHOD = 59,
  QV_PROBE_IMPOSSIBLE = 60 /* too few poses or a failed fit */
};

/* The 72-byte touch-probe record (little-endian doubles): ProbeCalibration
 * writes the tip offset in the arm's end frame and the sigma, and reads the
 * ball diameter (sphere method). */
enum {
  QV_PROBE_RECORD_BYTES = 72,
  QV_PROBE_TIP_X_OFFSET = 24,
  QV_PROBE_TIP_Y_OFFSET = 32,
  QV_PROBE_TIP_Z_OFFSET = 40,
  QV_PROBE_SIGMA_OFFSET = 48,
  QV_PROBE_BALL_DIAMETER_OFFSET = 56
};

/* clang-format off */
#define QV_ARM_REQUIRED_EXPORTS(X)                                                   \
  X(IsConnected, uint8_t, (void))                                                    \
  X(BeginArm, int32_t, (void))                                                       \
  X(EndArm, int32_t, (void))                                                         \
  /* trigger modes of the core: 3, 4 scanning, 5 positioning */                      \
  X(BeginAcquisition, int32_t, (int32_t mode))                                       \
  X(GetAcquisitionMode, int32_t, (void))                                             \
  X(EndAcquisition, int32_t, (void))                                                 \
  /* the pose now; buttons may be null */                                            \
  X(GetCurrentPosition, int32_t, (double* pose, uint8_t* buttons))                   \
  /* the pose of the current trigger; QV_ARM_POSE_DELIVERED, QV_ARM_NO_POSE */       \
  X(GetTriggeredPosition, int32_t, (double* pose, uint8_t* buttons))                 \
  /* 1 when the buffer holds the button states */                                    \
  X(GetButtonState, int32_t, (uint8_t* buttons))                                     \
  /* true when the name is known and its value was written */                        \
  X(GetParameter, uint8_t, (const char* name, void* value))                          \
  X(SetParameter, uint8_t, (const char* name, const void* value))                    \
  X(HasPropertiesWindow, uint8_t, (void))                                            \
  /* a modal window of the arm's settings: 1 accepted, 2 cancelled */                \
  X(PropertiesWindow, int32_t, (void* parentWindow))
/* clang-format on */

#define QV_ARM_DECLARE_PFN_(name, result, parameters) typedef result(*QV_ARM_PFN_##name) parameters;
QV_ARM_REQUIRED_EXPORTS(QV_ARM_DECLARE_PFN_)
#undef QV_ARM_DECLARE_PFN_

/* Optional: the probe's tip offset from the poses taken while it touched a
 * reference. count poses of 16 doubles; method QV_PROBE_METHOD_...; the
 * 72-byte probe record; the sphere diameter in mm (sphere method). Answers
 * QV_PROBE_OK (record written), QV_PROBE_UNKNOWN_METHOD or QV_PROBE_IMPOSSIBLE
 * (record untouched). */
typedef int32_t (*QV_ARM_PFN_ProbeCalibration)(int32_t count, const double* poses, int32_t method, uint8_t* probeRecord,
                                               double sphereDiameter);

#ifdef __cplusplus
#include <type_traits>

/* A plug-in checks that each of its exports has the interface's type: one
 * QV_ARM_CHECK_EXPORT_TYPES() at namespace scope after its definitions. */
#define QV_ARM_CHECK_TYPE_(name, result, parameters) \
  static_assert(std::is_same_v<decltype(&::name), QV_ARM_PFN_##name>, #name " has the interface's type");
#define QV_ARM_CHECK_EXPORT_TYPES()                         \
  QV_ARM_REQUIRED_EXPORTS(QV_ARM_CHECK_TYPE_)               \
  QV_ARM_CHECK_TYPE_(ProbeCalibration, int32_t, (void))     \
  static_assert(true)
#endif

#endif /* XELTO_ARM_INTERFACE_H */
