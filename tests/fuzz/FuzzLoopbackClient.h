#pragma once
// The client end of a fuzz target's loop-back connection to a server under test. A long run makes
// hundreds of connections a second: closed ones waiting out their time (on either end) can leave
// a moment in which the loop-back gives no connection, so a connect that fails is tried again for
// up to two seconds before the program ends (abort, naming the error); a server that stopped
// listening still ends the run.

#include <cstdint>

// A connected socket (non-blocking unless asked otherwise); never fails (aborts instead).
int FuzzConnectLoopback(uint16_t port, bool blocking);
// Closes with a reset, so the connection leaves no end waiting out its time.
void FuzzCloseWithReset(int client);
