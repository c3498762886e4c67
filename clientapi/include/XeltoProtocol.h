/*
 * XeltoProtocol.h - the frames that XeltoServer and its clients exchange
 * over one loopback TCP connection (default port 8000, server command line
 * "Port<number>").
 *
 * Frame, both directions: a 32-bit total length L that counts its own four
 * bytes, then L - 4 payload bytes whose first byte is the command id (a
 * request, its reply) or the event id (a frame the server pushes). Every
 * multi-byte value is little-endian; doubles are IEEE 754 64-bit, floats
 * 32-bit; a bool is one byte and counts as true only when it equals 1.
 * Window handles travel as 32-bit handle ids of the server's process
 * (0: none). Records have the byte layout of the structures of XeltoCore.h.
 *
 * Both sides keep received bytes in a ring of QV_FRAME_RING_CAPACITY bytes,
 * so a frame is QV_FRAME_MIN_LENGTH to QV_FRAME_MAX_LENGTH bytes long; a peer
 * that announces another length is disconnected.
 *
 * Requests get one reply, or none when their payload length is not one the
 * request accepts (the server traces "Error! Bad command size") or their id
 * is not served. Offsets below count from the payload's first byte (the id).
 * The standard reply is [id][result bool][error code byte], the error being
 * the core's last error read after the call; longer replies start the same.
 *
 * The header compiles as C (C11) and as C++.
 */
#ifndef XELTO_PROTOCOL_H
#define XELTO_PROTOCOL_H

#include <stdint.h>

/* ------------------------------------------------------------------------ */
/* Frame envelope                                                            */
/* ------------------------------------------------------------------------ */

#define QV_SOCKET_DEFAULT_PORT 8000
#define QV_FRAME_HEADER_SIZE 4        /* the 32-bit total length */
#define QV_FRAME_RING_CAPACITY 20000  /* bytes of a receive ring; it holds one less */
#define QV_FRAME_MIN_LENGTH 5         /* the length and an id */
#define QV_FRAME_MAX_LENGTH 19999
#define QV_FRAME_MAX_PAYLOAD (QV_FRAME_MAX_LENGTH - QV_FRAME_HEADER_SIZE)

/* ------------------------------------------------------------------------ */
/* Ids                                                                       */
/* ------------------------------------------------------------------------ */

enum {
  /* Requests, each mapped onto one export of the core. */
  QV_SOCKET_INITXELTO = 4,
  QV_SOCKET_ENDXELTO = 5,
  QV_SOCKET_INITMACHINE = 6,
  QV_SOCKET_SETPRESETAXIS = 7,
  QV_SOCKET_GETPRESETAXIS = 8,
  QV_SOCKET_SETVIDEOSETTINGS = 9,
  QV_SOCKET_GETVIDEOSETTINGS = 10,
  QV_SOCKET_OPENVIDEOSETTINGWINDOW = 11,
  QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED = 12,
  QV_SOCKET_LOCKVIDEOSETTING = 13,
  QV_SOCKET_UNLOCKVIDEOSETTING = 14,
  QV_SOCKET_CLOSEVIDEOSETTINGWINDOW = 15,
  QV_SOCKET_GETVIDEOSETTINGRECORDED = 16,
  QV_SOCKET_SETVIDEOSETTINGBYNAME = 17,
  QV_SOCKET_SETLASERPERMANENT = 18,
  QV_SOCKET_SETBLUELED = 19,
  QV_SOCKET_SETHARDWAREFILTER = 20,
  QV_SOCKET_SETEXTERNALTRIGGERDURATION = 21,
  QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW = 22,
  QV_SOCKET_SETSPHERECENTER = 23,
  QV_SOCKET_OPENPOSITIONINGWINDOW = 24,
  QV_SOCKET_ISPOSITIONINGWINDOWOPENED = 25,
  QV_SOCKET_GETCALIBRATIONMATRIX = 26,
  QV_SOCKET_STARTSCAN = 27, /* obsolete: as QV_SOCKET_BEGINACQUISITION */
  QV_SOCKET_PAUSESCAN = 28, /* obsolete: as QV_SOCKET_ENDACQUISITION */
  QV_SOCKET_SETMACHINEPOSITION = 29,
  QV_SOCKET_INITACQUISITION = 30,
  QV_SOCKET_BEGINACQUISITION = 31,
  QV_SOCKET_ENDACQUISITION = 32,
  QV_SOCKET_GETXYZLASERLINE = 33,
  QV_SOCKET_OPENSCANWINDOW = 34,
  QV_SOCKET_GETLASERLINE = 35,
  QV_SOCKET_GETSENSORTYPE = 36,
  QV_SOCKET_SETSENSORSTATE = 38,
  QV_SOCKET_GETHARDWAREFILTER = 39,
  QV_SOCKET_STOPSCAN = 41,
  QV_SOCKET_GETLASTERRORSTRING = 42,
  QV_SOCKET_PROBEOPENCALIBRATIONWINDOW = 43,
  QV_SOCKET_PROBEADDPOSITION = 44,
  QV_SOCKET_PROBEDELLASTPOSITION = 45,
  QV_SOCKET_PROBEGETCALIBRATION = 46,
  QV_SOCKET_OPENSCANNERPROPERTIESWINDOW = 47,
  QV_SOCKET_GETPOSITIONINGTOOLPATH = 50,
  QV_SOCKET_STARTSCANNERACQPOSITIONING = 52,
  QV_SOCKET_GETCALIBRATIONFILELIST = 53,
  QV_SOCKET_SPHERECALIBRATIONBEGIN = 54,
  QV_SOCKET_SPHERECALIBRATIONADDLASERLINE = 55,
  QV_SOCKET_SPHERECALIBRATION = 56,
  QV_SOCKET_SETNOMACHINEPOSITIONAVAILABLE = 57,
  QV_SOCKET_OPENPOSITIONINGWINDOWEXT = 58,
  QV_SOCKET_OPENSCANWINDOWEXT = 59,
  QV_SOCKET_SETAPPLICATIONHWND = 60,
  QV_SOCKET_BEGINPROBECALIBRATION = 61,
  QV_SOCKET_PROBECALIBRATIONEND = 62,
  QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT = 100,
  QV_SOCKET_HL_VIDEOSETUP = 101,
  QV_SOCKET_HL_POSITIONING = 102,
  QV_SOCKET_HL_SCAN = 103,
  QV_SOCKET_HL_OPTIONS = 104,

  /* Pushed by the server. */
  QV_SOCKET_CALLBACK = 37,          /* [37][event code byte][the event's data bytes] */
  QV_SOCKET_HL_SCAN_FINISHED = 105  /* [105][stripe count, 32-bit] */
};

/* ------------------------------------------------------------------------ */
/* Sizes on the wire                                                         */
/* ------------------------------------------------------------------------ */

#define QV_WIRE_POSE_SIZE 128          /* 16 doubles, column-major */
#define QV_WIRE_POINT_SIZE 24          /* x, y, z doubles */
#define QV_WIRE_INDEX_SIZE 176         /* QV_INDEX */
#define QV_WIRE_INDEX_EXT_SIZE 208     /* CQVToolkitIndex */
#define QV_WIRE_PROBE_SIZE 72          /* QV_PROBE */
#define QV_WIRE_COUNTER_DESCRIPTION_SIZE 32 /* QV_COUNTER_DESCRIPTION */
#define QV_WIRE_VERSION_SIZE 20        /* version text of id 4, NUL-padded */
#define QV_WIRE_SETTING_NAME_SIZE 64   /* video-setting names */
#define QV_WIRE_CALIBRATION_LIST_SIZE 2016 /* QV_CALIBRATION_LIST */

#define QV_REPLY_STANDARD_SIZE 3       /* [id][result][error] */

/* ------------------------------------------------------------------------ */
/* Requests and replies                                                      */
/* ------------------------------------------------------------------------ */
/*
 * id  request payload after the id                     reply after [id][result][error]
 *  4  1 machine type; 2 reserved u32; 6 calibration    20-byte version text
 *     name NUL-terminated; then an optional language
 *     NUL-terminated
 *  5  1 state byte (QV_EndXELTO with state != 0)       - (result always 1)
 *  6  1 counter description (32 bytes)                 -
 *  7  1 six doubles                                    -
 *  8  -                                                six doubles
 *  9  1 look-up table; 2 integration time; 3 power     -
 * 10  -                                                look-up table, integration time,
 *                                                      laser power (bytes), name (64 bytes)
 * 11  - (mode 1), or 1 bVisible                        window handle u32
 * 12..15, 22, 25, 52, 57, 62, 101..104: -              - (101..104: result always 1)
 * 16  -                                                count n byte, n names of 64 bytes
 *                                                      (result always 1)
 * 17  1 name NUL-terminated                            -
 * 18, 19, 45 (sound), 61 (type): 1 byte                -
 * 20  1 filter byte                                    -
 * 21  1 duration in microseconds u16                   -
 * 23  1 x; 9 y; 17 z (doubles)                         - (result always 1)
 * 24  1 ScanMethod; 2 NbIndex n; 3 n index records;    window handle u32
 *     then the tail below
 * 26  1 index position byte                            matrix, three doubles, index position
 *                                                      (result always 1; zeros for a bad
 *                                                      position)
 * 27, 28, 31, 32: -                                    -
 * 29  1 pose                                           -
 * 30  1 method; 2 frequency; 3 pitch float; 7 matrix;  -
 *     135 decimation u32
 * 33  -                                                on no line: result 0, nothing more;
 *                                                      else lines queued before the call u32,
 *                                                      point count n u32, n points, pose
 * 34  1 count n; 2 n index records                     -
 * 35  1 stripe position u32                            point count n u32, n points, matrix
 * 36  -                                                sensor type byte
 * 38  1 state byte                                     -
 * 39  -                                                [39][filter][error]
 * 41  -                                                - (result always 1, error read before)
 * 42  1 error code byte                                [42][1][0][text, NUL-terminated]
 * 43  1 probe count n; 2 n probe records; 2+72n        window handle u32
 *     visible; 3+72n sphere diameter double
 *     (optional)
 * 44  1 pose; 129 sound bool                           -
 * 46  1 probe position byte                            probe position, probe record
 *                                                      (zeros on failure)
 * 47  1 value u32                                      -
 * 50  1 sphere diameter double                         row count n u32, n rows of four
 *                                                      doubles; standard when none
 * 53  -                                                calibration list (2016 bytes)
 * 54  1 initial mounting (16 doubles); 129             - (result always 1, error 0)
 *     orientation byte; 130 cleaning parameter u32;
 *     134 sphere diameter double
 * 55  1 point count n u32; 5 pose; 133 tag byte;       - (result always 1, error 0)
 *     134 n points
 * 56  -                                                centre (3 doubles), residual double,
 *                                                      mounting (16 doubles)
 * 58  as 24 with 208-byte records and a tail of        window handle u32
 *     16, 17 or 18 bytes
 * 59  1 count n; 2 n extended index records            -
 * 60  1 window handle u32                              -
 * 100 1 reserved u32; 5 high-level window u32          -
 *     (optional)
 *
 * Tail of ids 24 and 58, from t = 3 + n x record size; each longer form adds
 * the next field, an absent field takes its default:
 *   t bVisible (1); t+1 Frequency (15); t+2 SphereDiameter double (0);
 *   t+10 bAllowAddDelIndex (0); t+11 bDisplayOnOffButtons (0);
 *   t+12 parent window u32 (0); t+16 bAuto (0); t+17 support direction (255).
 * Id 24 accepts the payload lengths t, t+1, t+2, t+10, t+11, t+12, t+16,
 * t+17, t+18; id 58 only t+16, t+17, t+18. bAuto reaches the core only with
 * one index and bAllowAddDelIndex 0.
 */

/* Payload lengths of the fixed requests. */
#define QV_REQUEST_SETPOSE_SIZE (1 + QV_WIRE_POSE_SIZE) /* 29 */
#define QV_REQUEST_INITACQUISITION_SIZE 139             /* 30 */
#define QV_REQUEST_SPHERECALIBRATIONBEGIN_SIZE 142      /* 54 */
#define QV_REQUEST_SPHERELINE_HEADER_SIZE 134           /* 55, before its points */

/* Reply lengths (payload). */
#define QV_REPLY_INITXELTO_SIZE (QV_REPLY_STANDARD_SIZE + QV_WIRE_VERSION_SIZE) /* 23 */
#define QV_REPLY_WINDOW_SIZE 7                                                   /* 11, 24, 43, 58 */
#define QV_REPLY_XYZLINE_HEADER_SIZE 11  /* 33: points follow, then the pose */
#define QV_REPLY_LASERLINE_HEADER_SIZE 7 /* 35: points follow, then the matrix */
#define QV_REPLY_CALIBRATIONMATRIX_SIZE 156
#define QV_REPLY_PROBECALIBRATION_SIZE 76
#define QV_REPLY_SPHERECALIBRATION_SIZE 163

#endif /* XELTO_PROTOCOL_H */
