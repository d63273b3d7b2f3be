#pragma once
// What tells one state of a file from another without reading it: the device and inode it lives
// at, its length and its modification and change times to the nanosecond. Writing a file moves
// its change time, which no program can set back, so a file whose identity is unchanged holds the
// bytes it held - once the change time is old enough that a later write within the same tick of
// the file system's clock is ruled out (Settled).
#include <cstdint>
#include <cstdio>
#include <ctime>

struct PlatFileIdentity
{
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t Modified = 0; // nanoseconds since 1970
    int64_t Changed = 0;

    bool operator==(const PlatFileIdentity&) const = default;
};

// The identity of the open file; false when it is no regular file or cannot be asked.
bool PlatGetFileIdentity(FILE* file, PlatFileIdentity* identity);

// A time of the system's clock in nanoseconds since 1970.
int64_t PlatNanoseconds(const timespec& time);

// Whether a stamp (nanoseconds since 1970) lies far enough before now (the same) that no later
// change can share it: a whole-second stamp may come from a file system that keeps seconds only
// and needs three of them; a finer one a tenth of a second.
bool PlatStampSettled(int64_t stamp, int64_t now);

// The system's time now in nanoseconds since 1970, the clock file stamps are taken from.
int64_t PlatFileClockNow();

// Whether both of the identity's times are settled now.
bool PlatFileIdentitySettled(const PlatFileIdentity& identity);
