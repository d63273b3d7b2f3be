#include "engine/platform/debug/PlatCrashReport.h"

#include "engine/platform/debug/PlatCodeAddress.h"
#include "engine/platform/debug/PlatElfSymbols.h"
#include "engine/platform/fs/PlatRegularFile.h"
#include "engine/platform/thread/PlatThreadExitHook.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = int(sizeof kFatalSignals / sizeof kFatalSignals[0]);
constexpr int kMaxFrames = 64;

char sReportPath[1024];
std::atomic<bool> sInstalled{false};
// The thread writing a report (its system id), 0 while none is; a second fault waits for it.
std::atomic<long> sReporter{0};
constexpr int kWaitForReportSteps = 100; // of 100 ms
struct sigaction sPrevious[kSignalCount];
// The handler's own stack, so a stack overflow can still be reported: this one for the thread
// that installs the handlers, one of their own for the threads that ask (PlatCoverThreadForCrashReport).
constexpr size_t kSignalStackBytes = 64 * 1024;
alignas(16) char sAlternateStack[kSignalStackBytes];
stack_t sPreviousStack{};

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case 0:
        return "none";
    default:
        return "other";
    }
}

// A line under construction in a fixed buffer; what does not fit is cut.
class LineBuffer
{
public:
    void Text(const char* text)
    {
        for (; text != nullptr && *text != '\0'; ++text)
            Char(*text);
    }
    void Char(char c)
    {
        if (m_length < sizeof m_text)
            m_text[m_length++] = c;
    }
    void Hex(uintptr_t value, int minDigits, bool upper = false)
    {
        char digits[sizeof(uintptr_t) * 2];
        int count = 0;
        const char* const set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
            digits[count++] = set[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (; count < minDigits && count < int(sizeof digits);)
            digits[count++] = '0';
        Text("0x");
        while (count > 0)
            Char(digits[--count]);
    }
    void Decimal(long value)
    {
        if (value < 0) {
            Char('-');
            value = -value;
        }
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
            Char(digits[--count]);
    }
    // Copies the line with its end mark into text; false when it does not fit whole.
    bool CopyTo(char* text, size_t size) const
    {
        if (m_length >= size || m_length >= sizeof m_text)
            return false;
        std::memcpy(text, m_text, m_length);
        text[m_length] = '\0';
        return true;
    }
    // False when not every byte was written (a full disk).
    bool Flush(int fd)
    {
        size_t written = 0;
        while (written < m_length) {
            const ssize_t n = write(fd, m_text + written, m_length - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += size_t(n);
        }
        const bool whole = written == m_length;
        m_length = 0;
        return whole;
    }

private:
    char m_text[1024];
    size_t m_length = 0;
};

void WriteFrame(LineBuffer& line, int index, void* address)
{
    line.Char('#');
    line.Decimal(index);
    line.Char(' ');
    line.Hex(reinterpret_cast<uintptr_t>(address), 16);
    PlatCodeSymbol symbol;
    if (PlatLookUpCodeAddress(address, &symbol)) {
        line.Char(' ');
        line.Text(symbol.Module);
        line.Char('(');
        // Offsets as the stack traces write them (eight upper-case digits); the names stay as the
        // linker wrote them, as turning them readable allocates, which a crash handler must not.
        if (symbol.Symbol != nullptr) {
            line.Text(symbol.Symbol);
            line.Char('+');
            line.Hex(reinterpret_cast<uintptr_t>(address) - symbol.SymbolAddress, 8, true);
        } else {
            line.Char('+');
            line.Hex(reinterpret_cast<uintptr_t>(address) - symbol.ModuleBase, 8, true);
        }
        line.Char(')');
    }
    line.Char('\n');
}

// The report is written beside its name first and renamed into place once whole, so the name
// always holds a whole report: the old one until the new one is complete. Renaming replaces a
// link or another file put at the name, never writing through it. The part file's name carries
// the process id, so two programs dying at once do not write into one file.
class PartName
{
public:
    explicit PartName(const char* path)
    {
        LineBuffer name;
        name.Text(path);
        name.Text(".");
        name.Decimal(long(getpid()));
        name.Text(".part");
        m_ok = name.CopyTo(m_text, sizeof m_text);
    }
    const char* Get() const { return m_ok ? m_text : nullptr; }

private:
    char m_text[1100];
    bool m_ok = false;
};

// Writes the report of the calling thread's stack to path through its part file; false (and no
// part file left) when it cannot be made or written in full, the old report then stays.
bool WriteReportFile(const char* path, int signal, const void* faultAddress)
{
    const PartName part(path);
    if (part.Get() == nullptr)
        return false;
    unlink(part.Get()); // a part left by an earlier process of the same id
    const int fd = PlatOpenRegularFile(part.Get(), kPlatOpenWrite | kPlatOpenCreate | kPlatOpenExclusive |
                                                       kPlatOpenNoLink | kPlatOpenPrivate);
    if (fd < 0)
        return false;
    bool whole = PlatWriteCrashReport(fd, signal, faultAddress);
    whole = fsync(fd) == 0 && whole;
    whole = close(fd) == 0 && whole;
    whole = whole && rename(part.Get(), path) == 0;
    if (!whole)
        unlink(part.Get());
    return whole;
}

// One line on the standard error output when the report could not be written in full.
void SayReportFailed(const char* path)
{
    LineBuffer line;
    line.Text("Zef crash report: cannot write ");
    line.Text(path);
    line.Char('\n');
    line.Flush(STDERR_FILENO);
}

long ThisThread()
{
    return syscall(SYS_gettid);
}

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    long expected = 0;
    const long self = ThisThread();
    if (sReporter.compare_exchange_strong(expected, self)) {
        const int saved = errno;
        if (!WriteReportFile(sReportPath, signal, info != nullptr ? info->si_addr : nullptr))
            SayReportFailed(sReportPath);
        errno = saved;
    } else if (expected != self) {
        // Another thread is writing its report: ending the process now would cut it short. That
        // thread ends the process when it is done; a report that never finishes is not waited
        // for past the bound.
        for (int i = 0; i < kWaitForReportSteps; ++i) {
            timespec step{0, 100 * 1000 * 1000};
            nanosleep(&step, nullptr);
        }
    }
    // A fault inside the handler itself is not reported again. The default action ends the
    // process with the signal once the handler returns (the faulting instruction runs again) or
    // at once for a raised signal.
    PlatRemoveCrashReport();
    ::signal(signal, SIG_DFL);
    if (signal == SIGABRT || info == nullptr || info->si_code <= 0)
        raise(signal);
}

// A covered thread's signal stack goes when the thread ends.
void ReleaseThreadSignalStack(void* stack)
{
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(stack, kSignalStackBytes);
}

PlatThreadExitHook& ThreadSignalStackHook()
{
    // Made once and never destroyed, as the hook asks.
    static PlatThreadExitHook* hook = new PlatThreadExitHook(&ReleaseThreadSignalStack);
    return *hook;
}

} // namespace

bool PlatWriteCrashReport(int fd, int signal, const void* faultAddress)
{
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    LineBuffer line;
    line.Text("Zef crash report\n");
    line.Text("signal ");
    line.Decimal(signal);
    line.Text(" (");
    line.Text(SignalName(signal));
    line.Text(") at address ");
    line.Hex(reinterpret_cast<uintptr_t>(faultAddress), 16);
    line.Char('\n');
    bool whole = line.Flush(fd);
    for (int i = 0; i < count; ++i) {
        WriteFrame(line, i, frames[i]);
        whole = line.Flush(fd) && whole;
    }
    return whole;
}

bool PlatWriteCrashReportFile(const char* path)
{
    return path != nullptr && WriteReportFile(path, 0, nullptr);
}

bool PlatCoverThreadForCrashReport()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size > 0)
        return true; // the thread has one already (the installing thread, or a second call)
    void* memory = mmap(nullptr, kSignalStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kSignalStackBytes;
    if (sigaltstack(&stack, nullptr) != 0 || !ThreadSignalStackHook().Arm(memory)) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(memory, kSignalStackBytes);
        return false;
    }
    return true;
}

bool PlatInstallCrashReport(const char* path)
{
    if (path == nullptr || std::strlen(path) >= sizeof sReportPath)
        return false;
    if (sInstalled.load())
        PlatRemoveCrashReport();
    std::memcpy(sReportPath, path, std::strlen(path) + 1);
    // The first backtrace loads the unwinder, which allocates: do it now, not in the handler.
    void* warmUp[4];
    backtrace(warmUp, 4);
    PlatCodeSymbol symbol;
    PlatLookUpCodeAddress(reinterpret_cast<void*>(&PlatInstallCrashReport), &symbol);
    // The program's own names are read now: the handler cannot.
    (void)PlatLoadProgramSymbols(); // without them the report gives modules and offsets
    ThreadSignalStackHook();

    stack_t stack{};
    stack.ss_sp = sAlternateStack;
    stack.ss_size = sizeof sAlternateStack;
    sigaltstack(&stack, &sPreviousStack);
    struct sigaction action
    {
    };
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kFatalSignals[i], &action, &sPrevious[i]) != 0) {
            for (int j = 0; j < i; ++j)
                sigaction(kFatalSignals[j], &sPrevious[j], nullptr);
            return false;
        }
    }
    sReporter.store(0);
    sInstalled.store(true);
    return true;
}

void PlatRemoveCrashReport()
{
    if (!sInstalled.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kFatalSignals[i], &sPrevious[i], nullptr);
}

bool PlatCrashReportInstalled()
{
    return sInstalled.load();
}
