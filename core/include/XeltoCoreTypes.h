/*
 * XeltoCoreTypes.h - the types, codes and fixed records of the core's C
 * interface: what the core library, its plug-ins and its hosts exchange.
 *
 * Hosts include XeltoCore.h, which includes this header and declares the
 * exported functions; the core's own classes and the plug-in interfaces
 * include this header alone. Conventions as in XeltoCore.h: one-byte
 * booleans, fixed-width integers, little-endian records whose offsets are
 * checked below. Compiles as C (C11) and as C++.
 */
#ifndef XELTO_CORE_TYPES_H
#define XELTO_CORE_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QV_STATIC_ASSERT(cond, text) static_assert(cond, text)
extern "C" {
#else
#define QV_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* ------------------------------------------------------------------------ */
/* Basic types                                                               */
/* ------------------------------------------------------------------------ */

typedef uint8_t QV_BOOL;  /* one byte: 0 false, 1 true */
typedef void* QV_HWND;    /* opaque window value */

/* A window message as the host's loop hands it to QV_PreTranslateMessage. */
typedef struct QV_MSG {
  QV_HWND hwnd;       /* target window */
  uint32_t message;   /* message number */
  uint32_t reserved;  /* 0 */
  uintptr_t wParam;   /* first parameter */
  intptr_t lParam;    /* second parameter */
  uint32_t time;      /* milliseconds of the platform clock when posted */
  int32_t x, y;       /* cursor position when posted */
} QV_MSG;

/* The host's client callback: message code, data (may be null), data size in
 * bytes. The core never reads a result. */
typedef void (*QV_CLIENT_CALLBACK)(uint32_t code, void* data, uint32_t size);

/* ------------------------------------------------------------------------ */
/* Client callback messages                                                  */
/* ------------------------------------------------------------------------ */

enum {
  QV_MSG_POSITIONING_RESULT = 10,   /* uint32 n, n index records, status byte (QV_POSITIONING_*),
                                       double measured minus nominal sphere diameter (mm) */
  QV_MSG_VIDEO_WINDOW_CLOSED = 11,  /* no data */
  QV_MSG_ACQUISITION_STARTED = 12,  /* int32 acquisition method */
  QV_MSG_ACQUISITION_ENDED = 13,    /* no data */
  QV_MSG_DIGITIZATION_ENDED = 14,   /* positioning: none; scan: int32 */
  QV_MSG_KEY = 15,                  /* int32 key code */
  QV_MSG_NO_ARM = 16,               /* no data */
  QV_MSG_LINE_READY = 30,           /* no data: a line and a pose wait for QV_GetXYZLaserLine */
  QV_MSG_POSE_NEEDED = 31,          /* no data: deliver the pose of the arriving line now */
  QV_MSG_SCAN_STOPPED = 32,         /* int32 number of stripes */
  QV_MSG_SCAN_FREQUENCY = 33,       /* int32 frequency in Hz */
  QV_MSG_PROBE_SPHERE_STARTED = 60, /* one byte: the probe record's flag */
  QV_MSG_PROBE_SPHERE_STOPPED = 61, /* no data */
  QV_MSG_PROBE_HOLE_STARTED = 62,   /* one byte: the probe record's flag */
  QV_MSG_PROBE_HOLE_STOPPED = 63,   /* no data */
  QV_MSG_PROBE_WINDOW_CLOSED = 64,  /* int32 number of probes when a result was saved, else 0 */
  QV_MSG_ERROR = 255                /* none, or the driver's int32 error code */
};

/* ------------------------------------------------------------------------ */
/* Error codes (QV_GetLastErrorCode); codes without a text are noted         */
/* ------------------------------------------------------------------------ */

enum {
  QV_ERR_NONE = 0,
  QV_ERR_NO_SENSOR_CALIBRATION = 1,
  QV_ERR_BAD_INSTALLATION = 2,
  QV_ERR_SENSOR_OVERFLOW = 3,
  QV_ERR_CALIBRATION_FILE_NOT_FOUND = 4,
  QV_ERR_CALIBRATION_FILE_CORRUPTED = 5,
  QV_ERR_UNKNOW_MACHINE_TYPE = 6,
  QV_ERR_SCANLINE_BUFFER_EMPTY = 7,
  QV_ERR_SCANLINE_BUFFER_FULL = 8,
  QV_ERR_NULL_CALLBACK_FUNCTION = 9,
  QV_ERR_LUT_OVER_RANGE = 10,
  QV_ERR_LASER_POWER_OVER_RANGE = 11,
  QV_ERR_INTEGRATION_TIME_OVER_RANGE = 12,
  QV_ERR_ECU_CONNECTION = 13,
  QV_ERR_MACHINE_FILE = 14,
  QV_ERR_METHOD_OVER_RANGE = 15,
  QV_ERR_FREQUENCY_OVER_RANGE = 16,
  QV_ERR_PITCH_OVER_RANGE = 17,
  QV_ERR_INVALID_POSITIONING_MATRIX = 18,
  QV_ERR_VIDEO_SETTINGS_NOT_FOUND = 19,
  QV_ERR_SCANNER_MUTEX_TIMEOUT = 20,
  QV_ERR_MACHINE_MUTEX_TIMEOUT = 21,
  QV_ERR_POSITION_BUFFER_EMPTY = 22,
  QV_ERR_POSITION_BUFFER_FULL = 23,
  QV_ERR_NOT_INITIALIZED = 24,
  QV_ERR_NOT_IMPLEMENTED = 25,
  QV_ERR_MACHINE_TYPE_NOT_FOUND = 28,
  QV_ERR_SENSOR_NOT_CONNECTED = 29,
  QV_ERR_SENSOR_PARAMETERS = 30,
  QV_ERR_FILTER_OVER_RANGE = 31,
  QV_ERR_SENSOR_LOAD = 34,
  QV_ERR_MACHINE_UNINITIALIZED = 35,
  QV_ERR_NOT_ENOUGH_MEMORY = 36,
  QV_ERR_INDEX_OVER_RANGE = 37,
  QV_ERR_SCAN_WINDOW_OPENED = 38,
  QV_ERR_POSITIONING_WINDOW_OPENED = 39,
  QV_ERR_PLUG_NUMBER_OVER_RANGE = 40,
  QV_ERR_INTERNAL_ERROR = 41,
  QV_ERR_SERVER_NOT_FOUND = 42,
  QV_ERR_SOCKET = 43,
  QV_ERR_SCAN_IN_PROGRESS = 45,
  QV_ERR_DECIMATION_OVER_RANGE = 48,
  QV_ERR_SCAN_NOT_INITIALIZED = 49,
  QV_ERR_SCANNER_SWITCHED_OFF = 50,
  /* Codes without a text: */
  QV_ERR_NO_CALIBRATION_LIST = 51,          /* the driver gave no calibration list */
  QV_ERR_SPHERE_RESIDUAL = 53,              /* sphere calibration: residual above 0.2 mm, or no convergence */
  QV_ERR_SPHERE_DIAMETER = 54,              /* sphere calibration: no circle of the sphere's diameter */
  QV_ERR_SPHERE_NOT_ENOUGH_POINTS = 55,     /* sphere calibration: too few lines, points or positions */
  QV_ERR_SPHERE_POSITIONS_TOO_CLOSE = 56,   /* sphere calibration: no well-spread lines to start from */
  QV_ERR_PROBE_CALIBRATION_RUNNING = 57,    /* a touch-probe calibration runs already */
  QV_ERR_PROBE_CALIBRATION_NOT_RUNNING = 58,/* no touch-probe calibration runs */
  QV_ERR_PROBE_CALIBRATION_TYPE = 59,       /* calibration type other than 1 or 2 */
  QV_ERR_PROBE_CALIBRATION_FAILED = 60,     /* too few or unusable touch-probe positions */
  QV_ERR_PRESET_VALUE = 61                  /* a counter preset that is no finite single-precision number */
  /* 27, 32, 33, 44 are not used. */
};

/* ------------------------------------------------------------------------ */
/* Fixed records                                                             */
/* ------------------------------------------------------------------------ */

/* Positioning index record, client form: 176 bytes. */
typedef struct QV_INDEX {
  char szName[21];    /* NUL-terminated, at most 20 bytes of text */
  uint8_t pad0[3];
  double matrix[16];  /* 4x4, column-major, translation in 12..14 */
  double values[3];   /* index-head values, 0 otherwise */
} QV_INDEX;

/* Positioning index record, extended form: 208 bytes. */
typedef struct CQVToolkitIndex {
  QV_INDEX index;        /* as the client form */
  uint8_t bPositioned;   /* 1 once a positioning result was stored */
  uint8_t pad0[7];
  double result[3];      /* the three doubles of the positioning result */
} CQVToolkitIndex;

/* Touch-probe record: 72 bytes. */
typedef struct QV_PROBE {
  char szName[24];  /* Windows-1252, NUL-terminated, at most 20 characters */
  double x, y, z;   /* tip offset */
  double sigma;     /* standard deviation of the last saved calibration */
  double diameter;  /* tip diameter */
  uint8_t flag;     /* set by the host, handed back unchanged */
  uint8_t pad0[7];
} QV_PROBE;

/* Counter description for QV_InitMachine: 32 bytes. */
typedef struct QV_COUNTER_DESCRIPTION {
  uint8_t plug[3];   /* plug numbers of the first three counters, 0 (unused) to 6 */
  uint8_t pad0[5];
  double value[3];   /* one value per counter, passed on to the driver */
} QV_COUNTER_DESCRIPTION;

/* Sensor-parameters record filled by the scanner driver: 120 bytes. */
typedef struct QV_SENSOR_PARAMETERS {
  char szModel[100];  /* model name, NUL-terminated */
  uint8_t modelFlag;  /* 1 for "Tavrel RQA" and "Tavrel RQB", 0 for "Tavrel RQC" */
  uint8_t pad0[3];
  int32_t firstRow, lastRow, firstColumn, lastColumn;  /* usable field, 1-based */
} QV_SENSOR_PARAMETERS;

/* Calibration-file list filled by QV_GetCalibrationFileList: 2016 bytes.
 * The caller's buffer must hold the whole record. */
typedef struct QV_CALIBRATION_LIST {
  uint8_t one;             /* 1 */
  uint8_t pad0[3];
  int32_t count;           /* number of names */
  int32_t currentOffset;   /* offset of the current calibration's name in names, -1 when absent */
  int32_t bytesUsed;       /* bytes used in names */
  char names[2000];        /* the names, each ended by a 0 byte */
} QV_CALIBRATION_LIST;

/* The settings record (CQV_ConfigSettings): 160 bytes of display and
 * acquisition options handed to the scanner driver's Setup, which keeps and
 * reads it in place. Colours are 0x00BBGGRR. */
typedef struct CQV_ConfigSettings {
  uint32_t Size;                      /*   0: 160 */
  uint32_t Version;                   /*   4: 1 */
  uint32_t MovingNbStripe;            /*   8 */
  uint32_t MovingNbPoint;             /*  12 */
  uint32_t MovingMaxPoint;            /*  16 */
  uint8_t MovingBiggerPoints;         /*  20 */
  uint8_t UpdateViewDuringScan;       /*  21 */
  uint8_t DisplayBoundingBox;         /*  22 */
  uint8_t DisplayAbsoluteAxes;        /*  23 */
  uint8_t DisplayRelativeAxes;        /*  24 */
  uint8_t DisplayLaserLineDuringPause;/*  25 */
  uint8_t CalibrationMethod;          /*  26: 1 "*.cal" files, else "*.mir" targets */
  uint8_t pad27;
  float SmoothStep;                   /*  28 */
  uint8_t SmoothCamera;               /*  32 */
  uint8_t SmoothExtract;              /*  33 */
  uint8_t SmoothDegree;               /*  34 */
  uint8_t SmoothNeighbour;            /*  35 */
  uint16_t SmoothFilter;              /*  36 */
  uint8_t pad38[2];
  uint32_t glBitmapMode;              /*  40 */
  uint32_t glForcePixel;              /*  44 */
  uint32_t glShadeMode;               /*  48 */
  uint8_t glAmbiantLight;             /*  52 */
  uint8_t glLight1;                   /*  53 */
  uint8_t glLight2;                   /*  54 */
  uint8_t glDiffuseLight1;            /*  55 */
  uint8_t glDiffuseLight2;            /*  56 */
  uint8_t pad57[3];
  uint32_t glBackGround;              /*  60 */
  float glPointSize;                  /*  64 */
  uint8_t glFog;                      /*  68 */
  uint8_t ShowReference;              /*  69 */
  uint8_t ShowBoundsF;                /*  70 */
  uint8_t ShowPointsG;                /*  71 */
  uint32_t StepPointsA;               /*  72 */
  uint8_t glGradient;                 /*  76 */
  uint8_t pad77[3];
  uint32_t reserved80;                /*  80 */
  uint32_t glGridColor;               /*  84 */
  uint32_t glStripeColor;             /*  88 */
  uint32_t glSectionColor;            /*  92 */
  uint32_t glFacetColor;              /*  96 */
  uint32_t glGeomColor;               /* 100 */
  uint32_t glSelectColor;             /* 104 */
  uint8_t SelectIn;                   /* 108 */
  uint8_t pad109[3];
  uint32_t SelectMode;                /* 112 */
  float GridBoundsAngle;              /* 116 */
  uint32_t DebugMode;                 /* 120 */
  uint8_t ConfirmDelete;              /* 124 */
  uint8_t DoubleSpeed;                /* 125 */
  uint8_t Console;                    /* 126 */
  uint8_t Fullpath;                   /* 127 */
  uint32_t SizeTree;                  /* 128 */
  uint32_t reserved132;               /* 132 */
  double reserved136;                 /* 136: 0.025, not loaded */
  double reserved144;                 /* 144: 0.1, not loaded */
  uint8_t GIDisplayNormal;            /* 152 */
  uint8_t TPEnableSound;              /* 153 */
  uint8_t pad154[6];
} CQV_ConfigSettings;

QV_STATIC_ASSERT(sizeof(QV_INDEX) == 176, "index record: 176 bytes");
QV_STATIC_ASSERT(offsetof(QV_INDEX, matrix) == 24, "index matrix at 24");
QV_STATIC_ASSERT(offsetof(QV_INDEX, values) == 152, "index values at 152");
QV_STATIC_ASSERT(sizeof(CQVToolkitIndex) == 208, "extended index record: 208 bytes");
QV_STATIC_ASSERT(offsetof(CQVToolkitIndex, bPositioned) == 176, "positioned flag at 176");
QV_STATIC_ASSERT(offsetof(CQVToolkitIndex, result) == 184, "positioning result at 184");
QV_STATIC_ASSERT(sizeof(QV_PROBE) == 72, "probe record: 72 bytes");
QV_STATIC_ASSERT(offsetof(QV_PROBE, x) == 24 && offsetof(QV_PROBE, flag) == 64, "probe layout");
QV_STATIC_ASSERT(sizeof(QV_COUNTER_DESCRIPTION) == 32, "counter description: 32 bytes");
QV_STATIC_ASSERT(offsetof(QV_COUNTER_DESCRIPTION, value) == 8, "counter values at 8");
QV_STATIC_ASSERT(sizeof(QV_SENSOR_PARAMETERS) == 120, "sensor parameters: 120 bytes");
QV_STATIC_ASSERT(offsetof(QV_SENSOR_PARAMETERS, firstRow) == 104, "sensor bounds at 104");
QV_STATIC_ASSERT(sizeof(QV_CALIBRATION_LIST) == 2016, "calibration list: 2016 bytes");
QV_STATIC_ASSERT(offsetof(QV_CALIBRATION_LIST, names) == 16, "calibration names at 16");
QV_STATIC_ASSERT(sizeof(CQV_ConfigSettings) == 160, "settings record: 160 bytes");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, SmoothStep) == 28, "SmoothStep at 28");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, SmoothFilter) == 36, "SmoothFilter at 36");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, glBackGround) == 60, "glBackGround at 60");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, StepPointsA) == 72, "StepPointsA at 72");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, glGridColor) == 84, "glGridColor at 84");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, SelectMode) == 112, "SelectMode at 112");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, DebugMode) == 120, "DebugMode at 120");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, SizeTree) == 128, "SizeTree at 128");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, reserved136) == 136, "doubles at 136");
QV_STATIC_ASSERT(offsetof(CQV_ConfigSettings, GIDisplayNormal) == 152, "GIDisplayNormal at 152");

/* One laser line of a sphere scan, a node of the host's singly linked list. */
typedef struct QV_LINE_NODE {
  uint32_t pointCount;             /* points of the line */
  uint8_t pad0[4];
  const double* points;            /* pointCount points of x, y, z in the carrier's frame,
                                      as QV_GetXYZLaserLine gives them */
  double pose[16];                 /* the line's pose, column-major */
  uint8_t tag;                     /* the host's own, not read */
  uint8_t pad1[7];
  const struct QV_LINE_NODE* next; /* null at the end of the list */
} QV_LINE_NODE;

QV_STATIC_ASSERT(offsetof(QV_LINE_NODE, points) == 8, "line points at 8");
QV_STATIC_ASSERT(offsetof(QV_LINE_NODE, pose) == 16, "line pose at 16");
QV_STATIC_ASSERT(offsetof(QV_LINE_NODE, tag) == 144, "line tag at 144");
QV_STATIC_ASSERT(offsetof(QV_LINE_NODE, next) == 152 && sizeof(QV_LINE_NODE) == 160, "line node: 160 bytes");

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* XELTO_CORE_TYPES_H */
