#pragma once
// The C library's note that the process has never had a second thread. Only the thread that
// starts the second thread clears it, before that thread runs, so whoever reads it set is the
// only thread there is: a lock it takes needs no atomic instruction. The note may be set
// again once every other thread has ended, which keeps that true.
//
// The address stays valid for the life of the process; read the byte each time.
const char* PlatSingleThreadedFlag();
