#pragma once
// The call sites of the network debug log (NetworkDebugService.h). Each macro tests whether the
// log is written before it builds anything, then writes one line with the caller's own source
// file and line; without "/NET_LOG" a logging site costs one pointer test:
//
//   ZN_NET_LOG("GameLogic.Turn.Started");                        // timed, text only
//   ZN_NET_LOG_UNSIGNED("Level seed set to", seed, true);        // "... : 1234"
//   ZN_NET_LOG_VECTOR("Grib position", position, true);          // "... : (1.0,2.0,3.0)"
//   ZN_NET_LOG_LINE("untimed line", false);                      // the text as it stands
//
// Arguments are evaluated only while the log is written.
#include "code/brantle/data/shared/ZNGameServices.h"

#define ZN_NET_LOG_CALL(call)                                                                                          \
    do {                                                                                                               \
        if (ZNNetworkLog* zn_net_log = ZNGetNetworkLog())                                                              \
            zn_net_log->call;                                                                                          \
    } while (false)

#define ZN_NET_LOG(text) ZN_NET_LOG_CALL(Log(__FILE__, __LINE__, (text)))
#define ZN_NET_LOG_LINE(text, timed) ZN_NET_LOG_CALL(WriteLogLine(__FILE__, __LINE__, (text), (timed)))
#define ZN_NET_LOG_UNSIGNED(text, value, timed)                                                                        \
    ZN_NET_LOG_CALL(LogUnsigned(__FILE__, __LINE__, (text), uint32_t(value), (timed)))
#define ZN_NET_LOG_INT(text, value, timed) ZN_NET_LOG_CALL(LogInt(__FILE__, __LINE__, (text), int32_t(value), (timed)))
#define ZN_NET_LOG_FLOAT(text, value, timed)                                                                           \
    ZN_NET_LOG_CALL(LogFloat(__FILE__, __LINE__, (text), float(value), (timed)))
#define ZN_NET_LOG_VECTOR(text, value, timed) ZN_NET_LOG_CALL(LogVector(__FILE__, __LINE__, (text), (value), (timed)))
#define ZN_NET_LOG_STRING(text, value, timed) ZN_NET_LOG_CALL(LogString(__FILE__, __LINE__, (text), (value), (timed)))

// True while the network debug log is written (for a site that must prepare several lines).
inline bool ZNIsNetworkLogOn()
{
    return ZNGetNetworkLog() != nullptr;
}
