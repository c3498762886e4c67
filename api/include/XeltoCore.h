/*
 * XeltoCore.h - the exported C interface of libXeltoCore.so.
 *
 * Hosts (and XeltoServer) link libXeltoCore.so and call the QV_ and QVHL_
 * functions below. Every function enters the library through one frame: no
 * C++ exception ever reaches the caller; a failure returns false (0), -1 or
 * nothing and stores an error code that QV_GetLastErrorCode reads.
 *
 * Conventions of this interface:
 * - booleans are one byte (QV_BOOL), 1 for true, 0 for false;
 * - integers have fixed widths, all records are little-endian with the
 *   offsets checked below; records are byte-packed by their own padding
 *   fields, so no compiler packing pragma is needed;
 * - QV_HWND is an opaque pointer-sized window value (a QWidget* for hosts in
 *   this process);
 * - texts are zero-terminated UTF-8 unless a record says otherwise.
 *
 * The header compiles as C (C11) and as C++.
 */
#ifndef XELTO_CORE_H
#define XELTO_CORE_H

#include "XeltoCoreTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(XELTO_CORE_BUILD)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

/* ------------------------------------------------------------------------ */
/* Library frame                                                             */
/* ------------------------------------------------------------------------ */

/* Offers a message of the host's loop to the core (and to the bound scanner
 * driver) before the host translates and dispatches it. True: consumed. */
QV_API QV_BOOL QV_PreTranslateMessage(const QV_MSG* message);

/* The last error code; reading it sets it to QV_ERR_NONE. */
QV_API int32_t QV_GetLastErrorCode(void);

/* The text of an error code in the language selected by the core's Language
 * setting (English, French, German or Japanese), UTF-8, at most 255 bytes.
 * The returned buffer is shared: the next call overwrites it. A code without
 * a text leaves the previous text in the buffer. */
QV_API const char* QV_GetLastErrorString(int32_t code);

/* ------------------------------------------------------------------------ */
/* Initialisation, sensor start and shutdown: QV_InitXELTO, QV_EndXELTO,     */
/* QV_InitMachine, QV_SetApplicationHwnd.                                    */
/* ------------------------------------------------------------------------ */

/* Machine types accepted by QV_InitXELTO: 0, 1, 2, 9 (poses from the encoder
 * counters; 1 and 2 need QV_InitMachine; 0 has no pose), 10, 11, 12, 13, 14,
 * 15, 20, 21, 30, 40, 50, 51, 52, 60, 65, 99, 100 (poses from the host). */

/* Starts the core: stores the calibration name as the CurrentMire setting
 * (whatever happens next), checks the machine type (QV_ERR_UNKNOW_MACHINE_TYPE),
 * the callback (QV_ERR_NULL_CALLBACK_FUNCTION) and the window
 * (QV_ERR_INTERNAL_ERROR), ends a previous initialisation, selects the
 * language (null: the Language setting; it is stored when given), binds the
 * scanner driver named by the Sensor setting (QV_ERR_SENSOR_LOAD), hands the
 * settings record to the driver, writes the core's version text into
 * `version` (at most 20 bytes with the terminating zero; may be null), loads
 * <HardWarePath>/Calibration/<calibrationName> (QV_ERR_CALIBRATION_FILE_NOT_FOUND,
 * QV_ERR_CALIBRATION_FILE_CORRUPTED) and creates the queue mutexes
 * (QV_ERR_SCANNER_MUTEX_TIMEOUT). The scanner itself starts on first use.
 * `reserved` is ignored. The calibration name is a file name of at most 259
 * bytes; a name with a folder separator, "." or ".." is not found. */
QV_API QV_BOOL QV_InitXELTO(QV_HWND hostWindow, int32_t machineType, const char* calibrationName, char* version,
                            QV_CLIENT_CALLBACK callback, uint32_t reserved, const char* language);

/* Ends the core: no further client message; the scanner is told the state to
 * take when it closes (1 off, where it can switch off), ended and uninstalled.
 * Before QV_InitXELTO it only clears the callback. */
QV_API void QV_EndXELTO(QV_BOOL sensorStateWhenClose);

/* Prepares the encoder counters (machine types 1 and 2): with a description,
 * its three plug numbers (0 to 6, QV_ERR_PLUG_NUMBER_OVER_RANGE) and values;
 * with null, the current machine file. Needs a driver with counters
 * (QV_ERR_NOT_IMPLEMENTED). True when the driver initialised its counters. */
QV_API QV_BOOL QV_InitMachine(const QV_COUNTER_DESCRIPTION* description);

/* The window that receives the driver's notifications; always true. */
QV_API QV_BOOL QV_SetApplicationHwnd(QV_HWND window);

/* ------------------------------------------------------------------------ */
/* Acquisition: QV_InitAcquisition, QV_BeginAcquisition, QV_EndAcquisition,  */
/* QV_SetMachinePosition, QV_SetNoMachinePositionAvailable,                  */
/* QV_GetXYZLaserLine, QV_SetSphereCenter, QV_GetLaserLine,                  */
/* QV_GetCalibrationMatrix.                                                  */
/* ------------------------------------------------------------------------ */

/* A laser line never has more points than the camera has image rows: every
 * point array given to QV_GetXYZLaserLine and QV_GetLaserLine must hold
 * QV_MAX_LINE_POINTS points (3 doubles each). The core refuses longer lines. */
#define QV_MAX_LINE_POINTS 480

/* Fixes the acquisition: method 0 (free run at `frequency` Hz: 60, 45, 30,
 * 20, 15, 10, 5 or 2; QV_ERR_FREQUENCY_OVER_RANGE), 1 (synchronous) or 4
 * (QV_ERR_METHOD_OVER_RANGE otherwise); the pitch in millimetres between the
 * poses of two kept lines; the positioning matrix (16 doubles, column-major;
 * QV_ERR_INVALID_POSITIONING_MATRIX when null); decimation 1 to 500
 * (QV_ERR_DECIMATION_OVER_RANGE). Machine types 1 and 2 need QV_InitMachine
 * first (QV_ERR_MACHINE_UNINITIALIZED). Starts the scanner. A failure leaves
 * the acquisition not initialised. */
QV_API QV_BOOL QV_InitAcquisition(uint8_t method, uint8_t frequency, float pitch, const double positioningMatrix[16],
                                  uint32_t decimation);

/* Starts the line stream set up by QV_InitAcquisition (QV_ERR_SCAN_NOT_INITIALIZED,
 * QV_ERR_SCAN_IN_PROGRESS, QV_ERR_SCANNER_SWITCHED_OFF, QV_ERR_ECU_CONNECTION,
 * QV_ERR_NO_SENSOR_CALIBRATION). The queues are emptied first. For machine
 * types 10 and above every line asks the host for its pose with
 * QV_MSG_POSE_NEEDED; QV_MSG_LINE_READY tells that a line and its pose wait. */
QV_API QV_BOOL QV_BeginAcquisition(void);

/* Stops the line stream; true when nothing runs or both driver calls succeeded. */
QV_API QV_BOOL QV_EndAcquisition(void);

/* The pose (16 doubles, column-major) of the line the host was asked about,
 * with a status byte handed back by QV_GetXYZLaserLine (null: 0). Given from
 * inside QV_MSG_POSE_NEEDED it belongs to the arriving line and is kept only
 * if that line is queued. QV_ERR_POSITION_BUFFER_FULL when 101 poses wait. */
QV_API QV_BOOL QV_SetMachinePosition(const double pose[16], const uint8_t* status);

/* The host has no pose for the line it was asked about: that line is dropped. */
QV_API QV_BOOL QV_SetNoMachinePositionAvailable(void);

/* Takes the oldest line and its pose and converts the line into points of
 * the carrier's frame: pose x first index matrix x laser-plane point of each
 * image point, plus the QV_SetSphereCenter offset. `points` must hold
 * QV_MAX_LINE_POINTS points (3 doubles each); `pose` receives the line's pose
 * (identity for machine type 0), `status` its status byte (may be null).
 * A line closer to the last kept line than the pitch gives 0 points. Returns
 * the number of lines queued before the call, or -1 (QV_ERR_SCANLINE_BUFFER_EMPTY,
 * QV_ERR_POSITION_BUFFER_EMPTY: the line had no pose and is lost). Null
 * output pointers are not written. */
QV_API int32_t QV_GetXYZLaserLine(int32_t* pointCount, double* points, double pose[16], uint8_t* status);

/* The offset added to every point of QV_GetXYZLaserLine; (0, 0, 0) at start. */
QV_API void QV_SetSphereCenter(double x, double y, double z);

/* Stripe `stripe` (from 0, in scan order) of the scanning window: the points
 * the user did not delete (at most QV_MAX_LINE_POINTS, in the carrier's
 * frame: pose x index matrix x laser point) and its matrix (the stripe's
 * pose x the high-level index matrix). False when there is no such stripe
 * or no scanning window. */
QV_API QV_BOOL QV_GetLaserLine(int32_t stripe, int32_t* pointCount, double* points, double matrix[16]);

/* The matrix of index record `index` and its three positioning-result
 * values (each pointer may be null); nothing when there is no such record. */
QV_API void QV_GetCalibrationMatrix(uint8_t index, double matrix[16], double* value1, double* value2,
                                    double* value3);

/* ------------------------------------------------------------------------ */
/* Windows, video and sensor settings: QV_OpenVideoSettingWindow ...         */
/* QV_OpenScanWindowExt.                                                     */
/* ------------------------------------------------------------------------ */

/* Video settings are a look-up table (2 to 255), an integration time (0 to
 * 7) and a laser power (0 to 6), recorded by the scanner driver under names
 * of at most 63 bytes. The current name is the LastVideoSetup setting:
 * "<Custom>" for settings given by value, "<Default>" for the driver's. */
#define QV_VIDEO_SETTING_NAME_BYTES 64

/* Opens the scanner driver's video-settings window (mode handed to the
 * driver); `window` (may be null) receives it. A key pressed there reaches
 * the host as QV_MSG_KEY, its closing as QV_MSG_VIDEO_WINDOW_CLOSED. True at
 * once when it is open. QV_ERR_SCANNER_SWITCHED_OFF when the user switched
 * the sensor off; the driver's answer otherwise. */
QV_API QV_BOOL QV_OpenVideoSettingWindow(int32_t mode, QV_HWND* window);

/* Closes the video-settings window; true when it was not open. */
QV_API QV_BOOL QV_CloseVideoSettingWindow(void);

/* True while the video-settings window is open. */
QV_API QV_BOOL QV_IsVideoSettingWindowOpened(void);

/* Locks (unlocks) the video settings against changes in the driver's
 * window; true at once when already locked (unlocked). */
QV_API QV_BOOL QV_LockVideoSetting(void);
QV_API QV_BOOL QV_UnlockVideoSetting(void);

/* The number of recorded video settings (at most 255) into `count`, and
 * their names into the QV_VIDEO_SETTING_NAME_BYTES-byte buffers `names`
 * points to: the caller gives as many buffers as the count it read (either
 * pointer may be null). */
QV_API void QV_GetVideoSettingRecorded(uint8_t* count, char** names);

/* Selects a recorded video setting by name (compared without regard to
 * case; "<Custom>" and "<Default>" as they stand):
 * QV_ERR_VIDEO_SETTINGS_NOT_FOUND when no recorded setting has the name or
 * the driver could not apply it. */
QV_API QV_BOOL QV_SetVideoSettingByName(const char* name);

/* Sets the video settings by value, checked in this order:
 * QV_ERR_LUT_OVER_RANGE (look-up table below 2),
 * QV_ERR_INTEGRATION_TIME_OVER_RANGE (above 7), QV_ERR_LASER_POWER_OVER_RANGE
 * (above 6). Starts the scanner; the setting's name becomes "<Custom>". */
QV_API QV_BOOL QV_SetVideoSettings(uint8_t lut, uint8_t integrationTime, uint8_t laserPower);

/* The current video settings and the name of the current setting (a
 * QV_VIDEO_SETTING_NAME_BYTES-byte buffer). Null pointers are not written.
 * Starts the scanner. */
QV_API QV_BOOL QV_GetVideoSettings(uint8_t* lut, uint8_t* integrationTime, uint8_t* laserPower, char* name);

/* Hardware filters: 0 none, 1 light, 2 medium 1, 3 medium 2, 4 strong. */
#define QV_HARDWARE_FILTER_DEFAULT 3

/* Sets the scanner's hardware filter (low byte; QV_ERR_FILTER_OVER_RANGE
 * above 4) and stores it as the HardwareFilter setting. Starts the scanner.
 * QV_ERR_NOT_IMPLEMENTED when the scanner has no such filter. */
QV_API QV_BOOL QV_SetHardwareFilter(int32_t filter);

/* The HardwareFilter setting (QV_HARDWARE_FILTER_DEFAULT when none or a
 * value above 4 is stored). */
QV_API uint8_t QV_GetHardwareFilter(void);

/* The scanner's blue distance LED and permanent laser (low byte: 0 off).
 * Start the scanner; QV_ERR_NOT_IMPLEMENTED when the scanner lacks them. */
QV_API QV_BOOL QV_SetBlueLED(int32_t value);
QV_API QV_BOOL QV_SetLaserPermanent(int32_t value);

/* The duration of the external trigger, handed to the scanner; the
 * scanner's answer. QV_ERR_NOT_IMPLEMENTED without external trigger. */
QV_API QV_BOOL QV_SetExternalTriggerDuration(int32_t duration);

/* Scanner types of QV_GetSensorType. */
enum {
  QV_SENSOR_TYPE_OTHER = 0,
  QV_SENSOR_TYPE_RQB = 3, /* "Tavrel RQB" */
  QV_SENSOR_TYPE_RQC = 4, /* "Tavrel RQC" */
  QV_SENSOR_TYPE_RQA = 5  /* "Tavrel RQA" */
};

/* The scanner's type from its model name (compared without regard to case).
 * Starts the scanner; QV_ERR_SENSOR_PARAMETERS when the scanner gives no
 * parameters. */
QV_API QV_BOOL QV_GetSensorType(uint8_t* type);

/* Switches the sensor off (low byte 0) or on. True at once when it is
 * already in that state. QV_ERR_SCAN_IN_PROGRESS while it scans,
 * QV_ERR_SENSOR_NOT_CONNECTED when it refuses, QV_ERR_NOT_IMPLEMENTED when
 * it cannot be switched. */
QV_API QV_BOOL QV_SetSensorState(int32_t state);

/* Opens the scanner driver's properties window over `parent` (handed to the
 * driver). QV_ERR_NOT_IMPLEMENTED when the driver has none. */
QV_API QV_BOOL QV_OpenScannerPropertiesWindow(QV_HWND parent);

/* The scanner's digital output (low byte) and input byte.
 * QV_ERR_NOT_IMPLEMENTED without digital input and output,
 * QV_ERR_ECU_CONNECTION when the control unit does not answer,
 * QV_ERR_INTERNAL_ERROR for a null `input`. */
QV_API QV_BOOL QV_SetOutput(int32_t value);
QV_API QV_BOOL QV_GetInput(uint8_t* input);

/* Shows the drawing-parameters dialog (maximum points of a moving view, 1000
 * to 65535; 1/N points and 1/N stripes, 1 to 100; background colour) over
 * the settings; OK stores the values. The settings are saved in any case.
 * Always true. */
QV_API QV_BOOL QV_OpenDrawingParametersWindow(void);

/* Every function of this section but QV_GetHardwareFilter and
 * QV_OpenDrawingParametersWindow answers
 * QV_ERR_NOT_INITIALIZED (false) before QV_InitXELTO has bound a driver. */

/* The positioning window: the user (or, in automatic mode, the window by
 * itself) scans the reference sphere from each index, computes where the
 * scanner sits, saves it into the index and closes the window, which sends
 * QV_MSG_POSITIONING_RESULT: the uint32 index count, the index records
 * (CQVToolkitIndex after QV_OpenPositioningWindowExt, QV_INDEX after
 * QV_OpenPositioningWindow), one status byte and the double measured minus
 * nominal sphere diameter of the last successful compute (1000.0 before any),
 * n x 208 + 13 or n x 176 + 13 bytes. While the window is open,
 * QV_BeginAcquisition starts its scan (QV_MSG_ACQUISITION_STARTED with the
 * method; the host answers with QV_StartScannerAcquisitionInPositioning),
 * QV_EndAcquisition pauses it (QV_MSG_ACQUISITION_ENDED) and QV_StopScan
 * stops it (QV_MSG_DIGITIZATION_ENDED). The window's F1 to F12 reach the
 * host as QV_MSG_KEY. */
enum {
  QV_POSITIONING_DONE = 0,                /* saved, or computed in automatic mode */
  QV_POSITIONING_NOT_SAVED = 1,           /* closed without saving */
  QV_POSITIONING_BAD_DIAMETER_TEXT = 2,   /* the sphere diameter is not a number */
  QV_POSITIONING_NOT_IDENTIFIED = 3,      /* the mounting could not be computed */
  QV_POSITIONING_DIAMETER_DEVIATION = 4   /* measured diameter more than 1 mm off */
};

/* Opens the positioning window over `parent` with `count` index records (at
 * most 60, QV_ERR_INDEX_OVER_RANGE; none only with allowAddDelIndex, which
 * then starts an empty table). scanMethod 0 (frequency 60, 45, 30, 20, 15,
 * 10, 5 or 2 Hz: QV_ERR_FREQUENCY_OVER_RANGE) or 1
 * (QV_ERR_METHOD_OVER_RANGE otherwise). sphereDiameter above 0 fixes the
 * diameter (mm), else the stored one is offered. Arms (machine types 10 to
 * 99) take neither index editing nor the sensor's on and off buttons.
 * automatic: Stop computes, saves and closes the window by itself. A
 * supportDirection of 0 to 6 (unknown, X+, X-, Y+, Y-, Z+, Z-) is stored.
 * Starts the scanner. QV_ERR_SCAN_WINDOW_OPENED while the scanning window is
 * open, QV_ERR_MACHINE_TYPE_NOT_FOUND for machine type 0,
 * QV_ERR_MACHINE_UNINITIALIZED for types 1 and 2 without QV_InitMachine,
 * QV_ERR_INTERNAL_ERROR when the window cannot be made. `window` (may be
 * null) receives the window. Index names that are not usable as part of a
 * file name (empty, ".", "..", separators) get no sphere files. */
QV_API QV_BOOL QV_OpenPositioningWindowExt(QV_HWND parent, uint8_t scanMethod, const CQVToolkitIndex* indexes,
                                           uint8_t count, QV_BOOL visible, QV_HWND* window, uint8_t frequency,
                                           double sphereDiameter, QV_BOOL allowAddDelIndex,
                                           QV_BOOL displayOnOffButtons, QV_BOOL automatic, uint8_t supportDirection);
QV_API QV_BOOL QV_OpenPositioningWindow(QV_HWND parent, uint8_t scanMethod, const QV_INDEX* indexes, uint8_t count,
                                        QV_BOOL visible, QV_HWND* window, uint8_t frequency, double sphereDiameter,
                                        QV_BOOL allowAddDelIndex, QV_BOOL displayOnOffButtons, QV_BOOL automatic,
                                        uint8_t supportDirection);

/* True while the positioning window is shown, or runs in automatic mode. */
QV_API QV_BOOL QV_IsPositioningWindowOpened(void);

/* Starts the scanner's line stream for the positioning window's scan (the
 * answer to QV_MSG_ACQUISITION_STARTED); false when no positioning window is
 * open, for a method the window cannot stream, or when the scanner refuses. */
QV_API QV_BOOL QV_StartScannerAcquisitionInPositioning(void);

/* Stops the positioning window's scan (nothing without a window). */
QV_API void QV_StopScan(void);

/* Opens the scanning window over the host's window with `count` index
 * records to scan (208 bytes each; they replace the index table), shown
 * when `visible` is not 0; `window` (may be null) receives its handle.
 * Errors, checked in this order: QV_ERR_INDEX_OVER_RANGE (no records),
 * QV_ERR_SCAN_IN_PROGRESS (an acquisition runs), QV_ERR_POSITIONING_WINDOW_OPENED,
 * QV_ERR_SCAN_WINDOW_OPENED (a scanning window is shown), the scanner's
 * start, QV_ERR_MACHINE_TYPE_NOT_FOUND (machine type 0),
 * QV_ERR_MACHINE_UNINITIALIZED (types 1 and 2 before QV_InitMachine),
 * QV_ERR_INTERNAL_ERROR (the window did not open). While the window is shown,
 * QV_BeginAcquisition records and QV_EndAcquisition pauses; its Stop sends
 * QV_MSG_SCAN_STOPPED and hides it, and QV_GetLaserLine reads its lines until
 * the next scanning window opens. With the arm of a high-level start bound,
 * the window offers only the acquisition kinds the arm supports, tells it
 * the scan's rate in Hz and records when the arm's button is pressed. */
QV_API QV_BOOL QV_OpenScanWindowExt(const CQVToolkitIndex* indexes, uint8_t count, int32_t visible,
                                    QV_HWND* window);
/* The same with 176-byte index records. */
QV_API QV_BOOL QV_OpenScanWindow(const QV_INDEX* indexes, uint8_t count, int32_t visible, QV_HWND* window);

/* ------------------------------------------------------------------------ */
/* Sphere calibration and positioning toolpaths: QV_SphereCalibration,       */
/* QV_GetPositioningToolpath.                                                */
/* ------------------------------------------------------------------------ */

/* The host's lines of a sphere scan are a list of QV_LINE_NODE
 * (XeltoCoreTypes.h). */

/* Finds where the scanner sits on its carrier from lines scanned on a sphere
 * of known diameter. `mounting` (16 doubles, column-major) is the current
 * estimate on entry and the identified mounting on exit; `centre` receives
 * the sphere centre (3 doubles); `residual` (may be null) is set to -1 first
 * and receives the RMS distance of the points to the sphere in millimetres.
 * `orientation` 0: the poses carry no orientation (a machine with translation
 * axes only); the mounting's translation is then the negated sphere centre,
 * so that the centre becomes the machine's origin. `capSide` 0 to 6: the cap
 * of 2 mm removed on the side +x, -x, +y, -y, +z, -z of the centre (the
 * stem's side), 0 none (QV_ERR_INDEX_OVER_RANGE for another value).
 *
 * Tuning: "QV_Ident.ini" in the hardware folder (HardWarePath), in the
 * section of the current calibration's scanner model. With m lines of more
 * than 50 points, every (m / MAXLASERLINE + 1)-th line of the list is used
 * (MAXLASERLINE of that section, 400 when it gives none; below 1: every
 * line). Written to the hardware folder: "sphere_cal.taz", the lines as a
 * TAZ scan (stripe pose = line pose x the mounting given, points as given,
 * the mounting given as the info block),
 * and "sphere_cal.zeb", the points the identification received, 14 bytes a
 * point with no header: the line's position in the list (from 0, 16 bits)
 * and x, y, z as 32-bit floats in the scanner's frame (the line's points
 * taken through the inverse of pose x the mounting given), little-endian.
 *
 * Errors: QV_ERR_SPHERE_NOT_ENOUGH_POINTS (no list, fewer than 4 lines,
 * fewer than 50 points in the lines used, positions not varied enough),
 * QV_ERR_SPHERE_DIAMETER (no circle of the diameter) and
 * QV_ERR_SPHERE_POSITIONS_TOO_CLOSE, the first of these in a run being kept;
 * QV_ERR_SPHERE_RESIDUAL when the refinement did not converge (nothing
 * returned) or the residual is above 0.2 mm (false, but the centre, the
 * mounting and the residual are returned). Needs no QV_InitXELTO. */
QV_API QV_BOOL QV_SphereCalibration(const QV_LINE_NODE* lines, double centre[3], double* residual,
                                    double mounting[16], QV_BOOL orientation, int32_t capSide, double diameter);

/* The positioning toolpath of the scanner model that the driver reports:
 * "<model>.txt" in the hardware folder, one row of four doubles per line of
 * eight values "x y z a b c d n" (values 1, 2, 3 and 7 kept); empty lines and
 * lines starting with '#', ';' or '$' are comments. Where a row whose fourth
 * value is 0 is followed by one whose fourth value is not 0, their third
 * values become -1.3 x diameter / 2 and +1.3 x diameter / 2 (diameter -1:
 * the SphereDiameter setting). With `rows` null, `rowCount` receives the
 * number of rows; otherwise `rowCount` holds on entry the number of rows
 * that `rows` has room for (4 doubles each) and receives the number of rows.
 * Errors: QV_ERR_NOT_INITIALIZED, QV_ERR_NOT_IMPLEMENTED (no sensor
 * parameters), QV_ERR_SENSOR_PARAMETERS, QV_ERR_BAD_INSTALLATION (no such
 * file, or a line that is not eight values), QV_ERR_NOT_ENOUGH_MEMORY (more
 * rows than `rows` has room for; nothing written). */
QV_API QV_BOOL QV_GetPositioningToolpath(double diameter, int32_t* rowCount, double* rows);

/* ------------------------------------------------------------------------ */
/* Touch probes, counter presets and the calibration list: QV_Probe...,      */
/* QV_SetPresetAxis, QV_GetPresetAxis, QV_GetCalibrationFileList (buffer of  */
/* sizeof(QV_CALIBRATION_LIST) = 2016 bytes).                                */
/* ------------------------------------------------------------------------ */

/* Presets the encoder counters of a counter machine (machine types 1 and 2
 * after QV_InitMachine) to six values in the order X, Y, Z, A, B, C; only
 * the counters in use take theirs. The axis-correction plug-in's correction
 * is taken off first. Starts the scanner. QV_ERR_MACHINE_UNINITIALIZED
 * without QV_InitMachine, QV_ERR_NOT_IMPLEMENTED when the scanner has no
 * counters, QV_ERR_PRESET_VALUE (nothing sent) when a value is not finite or
 * not finite once rounded to single precision, as the unit keeps it; false
 * when the scanner refuses. */
QV_API QV_BOOL QV_SetPresetAxis(const double values[6]);

/* The six counter values (X, Y, Z, A, B, C) with the axis-correction
 * plug-in's correction; the checks of QV_SetPresetAxis. */
QV_API QV_BOOL QV_GetPresetAxis(double values[6]);

/* Touch-probe calibration types of QV_ProbeCalibrationBegin. */
#define QV_PROBE_CALIBRATION_BY_SPHERE 1 /* points around a sphere of the stored diameter */
#define QV_PROBE_CALIBRATION_BY_HOLE 2   /* the probe's ball turning in a conical seat */

/* Opens the touch-probe calibration window over the host's probes (count > 0
 * records; names unique without regard to case), shown when `visible` is 1.
 * A sphere diameter above 0 is stored as the SphereDiameter setting. A window
 * still open is closed first. `window` (may be null) receives the window.
 * QV_ERR_NOT_INITIALIZED before QV_InitXELTO; QV_ERR_INTERNAL_ERROR for no
 * records, a duplicate name or a window that could not open. When the window
 * closes, QV_MSG_PROBE_WINDOW_CLOSED tells how many probes a saved result
 * holds (0 when nothing was saved). */
QV_API QV_BOOL QV_ProbeOpenCalibrationWindow(const QV_PROBE* probes, uint8_t count, QV_BOOL visible,
                                             double sphereDiameter, QV_HWND* window);

/* Starts collecting positions for the probe selected in the window:
 * QV_PROBE_CALIBRATION_BY_SPHERE or QV_PROBE_CALIBRATION_BY_HOLE
 * (QV_ERR_PROBE_CALIBRATION_TYPE otherwise). QV_ERR_PROBE_CALIBRATION_RUNNING
 * while one runs; QV_ERR_INTERNAL_ERROR without a window;
 * QV_ERR_PROBE_CALIBRATION_FAILED when the window cannot start (no probe, a
 * sphere diameter that is no number). */
QV_API QV_BOOL QV_ProbeCalibrationBegin(uint8_t type);

/* Stops the collection and computes the probe's tip offset. On success the
 * result is stored into the probe and the window closes (true); otherwise
 * (QV_ERR_PROBE_CALIBRATION_FAILED: fewer than 4 positions or positions that
 * fix no tip) the window is cancelled. QV_ERR_PROBE_CALIBRATION_NOT_RUNNING
 * without QV_ProbeCalibrationBegin; QV_ERR_INTERNAL_ERROR when the window was
 * closed meanwhile. */
QV_API QV_BOOL QV_ProbeCalibrationEnd(void);

/* Adds an arm pose (16 doubles, column-major, translation in 12..14) as the
 * next collected position; a non-zero sound flag plays the add-point tone.
 * False with QV_ERR_PROBE_CALIBRATION_NOT_RUNNING when the window is not
 * visible and no calibration runs, or no collection was started. */
QV_API QV_BOOL QV_ProbeAddPosition(const double pose[16], int32_t sound);

/* Deletes the last collected position; a non-zero sound flag plays the
 * delete-point tone. False with QV_ERR_PROBE_CALIBRATION_NOT_RUNNING as for
 * QV_ProbeAddPosition, or QV_ERR_POSITION_BUFFER_EMPTY when no point is left
 * to delete. */
QV_API QV_BOOL QV_ProbeDelLastPosition(int32_t sound);

/* The probe at the position in the list given to
 * QV_ProbeOpenCalibrationWindow, with its calibration, into `probe`. False
 * when there is no such probe or `probe` is null. */
QV_API QV_BOOL QV_ProbeGetCalibration(uint8_t index, QV_PROBE* probe);

/* The calibration files of the scanner's calibration folder, filled by the
 * scanner driver into `list` (the whole record of 2016 bytes). Before
 * QV_InitXELTO the driver named by the Sensor setting is bound for this call
 * only (QV_ERR_SENSOR_LOAD when it does not bind). False with
 * QV_ERR_NO_CALIBRATION_LIST when the driver offers no list, `list` is null
 * or the names did not all fit (the record holds those that did). */
QV_API QV_BOOL QV_GetCalibrationFileList(QV_CALIBRATION_LIST* list);

/* ------------------------------------------------------------------------ */
/* High-level calls: QVHL_InitializeXeltoToolkit, QVHL_VideoSetup,           */
/* QVHL_Positioning, QVHL_Scan, QVHL_Options.                                */
/* ------------------------------------------------------------------------ */

/* The scan-finished callback of QVHL_Scan: the number of stripes of the scan
 * that ended (never 0). */
typedef void (*QVHL_SCAN_FINISHED_CALLBACK)(int32_t stripes);

/* Initialises the core from the current machine file (the CurrentMachine
 * setting) and calibration (CurrentMire), with its own client callback: no
 * host callback receives the core's messages in this mode.
 *
 * `hostWindow` null: the main window of the calling thread, which is the
 * application's active window (QApplication::activeWindow) when a
 * QApplication runs on this thread; without one, QV_ERR_INTERNAL_ERROR.
 * `highLevelWindow` is the window the high-level calls place their windows
 * in; null: they open as top-level windows. `reserved` is kept for a
 * re-initialisation and otherwise ignored.
 *
 * An arm machine (machine type 10) binds its arm plug-in
 * <folder of the host program>/<short>/QV<short>.so, hands its
 * "TriggerDuration" to the scanner and starts the arm; a second
 * initialisation ends and releases the arm of the first. Any other machine
 * (machine type 1) starts the scanner and initialises its encoder counters
 * from the machine file.
 *
 * Failures are shown in a message box (the error is taken from the last
 * error to show it): no machine file named (QV_ERR_BAD_INSTALLATION), a
 * machine file that does not read (QV_ERR_MACHINE_FILE), QV_InitXELTO's
 * errors, counters that did not initialise (QV_ERR_MACHINE_UNINITIALIZED),
 * an arm plug-in that does not load, gives no trigger duration or is not
 * connected. Only stored, without a box: QV_ERR_INTERNAL_ERROR (no window),
 * QV_ERR_NOT_IMPLEMENTED (a scanner without counters) and the scanner
 * start's errors. */
QV_API QV_BOOL QVHL_InitializeXeltoToolkit(QV_HWND hostWindow, uint32_t reserved, QV_HWND highLevelWindow);

/* The scanner's video-settings window, placed in the high-level window and
 * shown. QV_ERR_NOT_INITIALIZED (stored) before a successful
 * QVHL_InitializeXeltoToolkit; a window that does not open is reported in a
 * message box. */
QV_API void QVHL_VideoSetup(void);

/* The positioning window for the current machine, shown over the
 * high-level window: synchronous scans (ScanMethod 1) at 15 Hz, the sphere
 * diameter of the SphereDiameter setting, no index editing, no switch
 * buttons. Its indexes:
 * - an arm: one index "Arm" holding the arm machine file's positioning; the
 *   arm waits in its acquisition mode 5;
 * - another machine: one index per index of the current index head (the
 *   CurrentHead setting; name cut to 20 bytes, the matrix it is used with,
 *   its three values), or one index "Index" with the identity when no head
 *   file is named or present, or the head has no index.
 * When the window closes, the positioning saved in it is stored: in the arm
 * machine file, or in the indexes of the head file positioned in it.
 * QV_ERR_NOT_INITIALIZED (stored) before a successful
 * QVHL_InitializeXeltoToolkit. Shown in a message box: a head file that is
 * present but does not read (QV_ERR_MACHINE_FILE; nothing opens, so that no
 * positioning is made that could not be stored), a window that does not
 * open. */
QV_API void QVHL_Positioning(void);

/* The scanning window for the current machine, placed in the high-level
 * window and shown, with the indexes QVHL_Positioning offers (an arm: the
 * index "Arm" with its positioning, the arm waiting in its acquisition mode
 * 5). When the user stops a scan that holds stripes, `callback` (kept until
 * the next QVHL_Scan; may be null) receives their number; QV_GetLaserLine
 * reads them. QV_ERR_NOT_INITIALIZED (stored) before a successful
 * QVHL_InitializeXeltoToolkit. Shown in a message box: a head file that is
 * present but does not read (QV_ERR_MACHINE_FILE), a window that does not
 * open. */
QV_API void QVHL_Scan(QVHL_SCAN_FINISHED_CALLBACK callback);

/* The options dialog (machine file, calibration, drawing parameters,
 * hardware filter), modal. With `reinitialise` not 0, a machine file or a
 * calibration changed in it (compared exactly) ends the core and initialises
 * it again as QVHL_InitializeXeltoToolkit did, with the same windows and
 * reserved value. QV_ERR_NOT_INITIALIZED (stored) before a successful
 * QVHL_InitializeXeltoToolkit. */
QV_API void QVHL_Options(int32_t reinitialise);

/* ------------------------------------------------------------------------ */
/* Tolerance functions of the geometry library (exported by this library).   */
/* ------------------------------------------------------------------------ */

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* XELTO_CORE_H */
