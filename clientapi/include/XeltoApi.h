/*
 * XeltoApi.h - the exported C interface of libXeltoApi.so, the client
 * library for a host that runs the kit's core in another process.
 *
 * The library starts the server program XeltoServer, connects to it on the
 * loopback interface and turns each call into one request frame of
 * XeltoProtocol.h, then waits for that request's reply. It links no Qt and
 * no window system: any host can use it.
 *
 * Waiting. A call waits for its reply (30 s for the QVHL_ calls) on the
 * host's thread. By default the library polls its own socket for the whole
 * wait. A host with an event loop of its own hands the library a pump
 * (XeltoApi_SetMessagePump): while a call waits, the library then runs the
 * pump every few milliseconds between short polls of its socket, so the
 * host's windows stay alive. Replies are matched to their request by id; a
 * reply that comes after its call timed out is dropped, never taken as the
 * reply of a later call.
 *
 * Callbacks (the pump, the event callback, the scan-finished callback) run
 * on the host's thread inside a wait. A request made from inside one of
 * them is refused (false, nothing sent): one request is outstanding at a
 * time.
 *
 * Events between calls. The server pushes frames at any time: the
 * scan-finished callback of QVHL_Scan once the user stops the scan, the
 * event callback's frames. A host that returns to its own event loop after
 * a call adds XeltoApi_GetEventDescriptor() to that loop (poll, select, a
 * QSocketNotifier, g_unix_fd_add) and calls XeltoApi_WaitEvents(0) each time
 * it is readable: the callbacks then run inside that call, without polling.
 * A host without a loop of its own calls XeltoApi_WaitEvents(timeout).
 *
 * Server. The program named by the host is ended first when it is already
 * running (only processes of this user that execute that same file; a
 * stopped one too), then started with "Port<port>" and standard input from
 * /dev/null. The port is 8000, or the number in the environment variable
 * XELTO_SERVER_PORT. An ended server counts as gone only once its exit is
 * complete, with its files (its listening socket too) closed; the library
 * waits up to 5 s for that before it starts the new one.
 * The library sends nothing until it has checked that the process at the
 * other end of the connection is the one it started. A connection that
 * another process takes (another program on the port, or a server that is
 * still ending) is closed and tried again, as is a refused one, for as long
 * as the server started runs and the connection's patience lasts (30 s). So
 * the start ends with a working server, or with last error 43 and the
 * error of the last attempt shown ("OnConnect error: N"; 98, EADDRINUSE,
 * when another process held the port) once the server started has ended
 * (it cannot listen on a port held) or the patience is out.
 *
 * Do not include this header together with XeltoCore.h: the QVHL_ calls of
 * this library take the server's path where the core's take a window.
 *
 * The header compiles as C (C11) and as C++.
 */
#ifndef XELTO_API_H
#define XELTO_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(XELTO_API_BUILD)
#define XELTOAPI_EXPORT __attribute__((visibility("default")))
#else
#define XELTOAPI_EXPORT
#endif

typedef uint8_t QV_BOOL; /* one byte: 0 false, 1 true */

/* The most points of one laser line (QVHL_GetLaserLine's points array must
 * hold this many, three doubles each). */
#define XELTOAPI_MAX_LINE_POINTS 480

/* The library's last error (XeltoApi_GetLastError): these, or the error
 * byte of the last reply. A call that sees the connection end (a request,
 * XeltoApi_WaitEvents) sets 24 itself. */
enum {
  XELTOAPI_ERR_NONE = 0,
  XELTOAPI_ERR_NOT_CONNECTED = 24,     /* a call while not connected */
  XELTOAPI_ERR_SERVER_NOT_STARTED = 42, /* the server program did not start */
  XELTOAPI_ERR_CONNECTION_FAILED = 43   /* no connection, or not to the started server */
};

/* ------------------------------------------------------------------------ */
/* High-level calls                                                          */
/* ------------------------------------------------------------------------ */

/* The scan-finished callback of QVHL_Scan: the number of stripes. */
typedef void (*QVHL_SCAN_FINISHED)(int32_t stripes);

/* Ends a running server of that path, starts it, connects (tries 500 ms
 * apart: five, and more for up to 30 s while the server started runs
 * without listening yet) and sends the initialisation [100][reserved]
 * [high-level window]. True when the server initialised the core in high-level mode;
 * on false the connection is dropped. */
XELTOAPI_EXPORT QV_BOOL QVHL_InitializeXeltoToolkit(const char* serverPath, uint32_t reserved,
                                                    uint32_t highLevelWindow);

/* Requests 101 to 104; nothing when not connected (last error 24). */
XELTOAPI_EXPORT void QVHL_VideoSetup(void);
XELTOAPI_EXPORT void QVHL_Positioning(void);
XELTOAPI_EXPORT void QVHL_Scan(QVHL_SCAN_FINISHED callback);
XELTOAPI_EXPORT void QVHL_Options(void);

/* A stripe of the server's scanning window: its point count, its points
 * (`points` holds XELTOAPI_MAX_LINE_POINTS points) and its matrix. False,
 * with nothing written, when not connected, on time-out, on a false reply
 * or on a reply whose size does not match its count. */
XELTOAPI_EXPORT QV_BOOL QVHL_GetLaserLine(int32_t stripe, int32_t* pointCount, double* points,
                                          double matrix[16]);

/* False, always; nothing is sent. */
XELTOAPI_EXPORT QV_BOOL QVHL_GetParameter(int32_t parameter, int32_t value);
XELTOAPI_EXPORT QV_BOOL QVHL_SetParameter(int32_t parameter, int32_t value);

/* When connected: [5][state], the connection closed and the server ended.
 * Then ends the calling process with exit code 0; it does not return. */
XELTOAPI_EXPORT void QVHL_EndXELTO(uint8_t state);

/* ------------------------------------------------------------------------ */
/* Hosts of the whole protocol                                               */
/* ------------------------------------------------------------------------ */

/* Runs the host's loop for a moment while a call waits (null: none). */
typedef void (*XELTOAPI_MESSAGE_PUMP)(void* context);
XELTOAPI_EXPORT void XeltoApi_SetMessagePump(XELTOAPI_MESSAGE_PUMP pump, void* context);

/* The frames the server pushes [37][code][data]: the core's client message
 * code, its data bytes (null when none) and their size (null: none). */
typedef void (*XELTOAPI_EVENT_CALLBACK)(uint32_t code, const void* data, uint32_t size, void* context);
XELTOAPI_EXPORT void XeltoApi_SetEventCallback(XELTOAPI_EVENT_CALLBACK callback, void* context);

/* As QVHL_InitializeXeltoToolkit without the initialisation request: the
 * server started and connected, ready for requests of any id. */
XELTOAPI_EXPORT QV_BOOL XeltoApi_StartServer(const char* serverPath);

/* Sends one request (`payload` starts with the id; 1 to 19995 bytes) and
 * waits up to timeoutMs for its reply, delivering pushed frames meanwhile.
 * True when the reply came: its payload (starting [id][result][error]) is
 * copied into `reply` and its size stored in *replyLength. False when not
 * connected, on time-out, when the connection ends, or when the reply is
 * larger than replyCapacity (nothing copied then). */
XELTOAPI_EXPORT QV_BOOL XeltoApi_Request(const uint8_t* payload, uint32_t length, uint8_t* reply,
                                         uint32_t replyCapacity, uint32_t* replyLength, uint32_t timeoutMs);

/* Delivers pushed frames for up to timeoutMs; 0 handles what has arrived
 * and returns at once. False when not connected or when the connection
 * ended. */
XELTOAPI_EXPORT QV_BOOL XeltoApi_WaitEvents(uint32_t timeoutMs);

/* A descriptor for the host's own event loop, the same for the library's
 * whole life (never close it): readable when frames the server pushed wait,
 * or when the server ended the connection; then XeltoApi_WaitEvents(0)
 * delivers them (or answers false for the end). Not readable while nothing
 * waits or nothing is connected. -1 when the system gives no descriptor. */
XELTOAPI_EXPORT int XeltoApi_GetEventDescriptor(void);

/* Closes the connection and ends the server started by this library (it
 * ends by itself when its client goes; it is ended after 5 s otherwise). */
XELTOAPI_EXPORT void XeltoApi_Disconnect(void);

/* True while connected. */
XELTOAPI_EXPORT QV_BOOL XeltoApi_IsConnected(void);

/* The library's last error (see above). */
XELTOAPI_EXPORT uint8_t XeltoApi_GetLastError(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* XELTO_API_H */
