/*
 * Brings file stamps and the system clock to one scale, 64-bit nanoseconds, so that an open file's
 * state can be compared and its age judged by plain subtraction.
 */
#include "engine/platform/fs/PlatFileIdentity.h"

#include <sys/stat.h>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr int64_t kSettledWholeSecondsNanoseconds = 3 * kNanosecondsPerSecond;
constexpr int64_t kSettledFineNanoseconds = kNanosecondsPerSecond / 10;

} // namespace

int64_t PlatNanoseconds(const timespec& time)
{
    // Seconds are widened before the multiplication, so a 32-bit time_t cannot overflow it.
    return int64_t(time.tv_sec) * kNanosecondsPerSecond + int64_t(time.tv_nsec);
}

bool PlatGetFileIdentity(FILE* file, PlatFileIdentity* identity)
{
    struct stat st = {};
    // The null tests must come before fileno; on any failure *identity is left untouched.
    if (file == nullptr || identity == nullptr || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity->Device = uint64_t(st.st_dev);
    identity->Inode = uint64_t(st.st_ino);
    identity->Size = uint64_t(st.st_size);
    identity->Modified = PlatNanoseconds(st.st_mtim);
    identity->Changed = PlatNanoseconds(st.st_ctim);
    return true;
}

bool PlatStampSettled(int64_t stamp, int64_t now)
{
    // A stamp of 5 s settles once now passes 8 s, one of 5.5 s once now passes 5.6 s; a stamp
    // ahead of now is unsettled.
    const bool wholeSeconds = stamp % kNanosecondsPerSecond == 0;
    return stamp < now - (wholeSeconds ? kSettledWholeSecondsNanoseconds : kSettledFineNanoseconds);
}

int64_t PlatFileClockNow()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return PlatNanoseconds(now);
}

bool PlatFileIdentitySettled(const PlatFileIdentity& identity)
{
    const int64_t now = PlatFileClockNow();
    // Modified can be set back by a program, so Changed must have settled too.
    return PlatStampSettled(identity.Modified, now) && PlatStampSettled(identity.Changed, now);
}
