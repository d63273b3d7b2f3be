#pragma once
// Where a debug server listens: the address of the setting "<prefix>.Address" (127.0.0.1 when
// absent) and the port of "<prefix>.Port", unless the switch value names a port ("0" takes any
// free port). A value that is not a port is refused with a log line.
#include <cstdint>

bool ZefDebugServerEndpoint(const char* prefix, const char* switchValue, uint32_t* address, uint16_t* port);
