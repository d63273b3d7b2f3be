#include "engine/platform/debug/PlatCrashReport.h"

#include "engine/platform/debug/PlatCodeAddress.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = int(sizeof kFatalSignals / sizeof kFatalSignals[0]);
constexpr int kMaxFrames = 64;

char sReportPath[1024];
std::atomic<bool> sInstalled{false};
std::atomic<bool> sReporting{false};
struct sigaction sPrevious[kSignalCount];
// The handler's own stack, so a stack overflow can still be reported.
alignas(16) char sAlternateStack[64 * 1024];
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
    void Hex(uintptr_t value, int minDigits)
    {
        char digits[sizeof(uintptr_t) * 2];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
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
    void Flush(int fd)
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
        m_length = 0;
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
        if (symbol.Symbol != nullptr) {
            line.Text(symbol.Symbol);
            line.Char('+');
            line.Hex(reinterpret_cast<uintptr_t>(address) - symbol.SymbolAddress, 1);
        } else {
            line.Char('+');
            line.Hex(reinterpret_cast<uintptr_t>(address) - symbol.ModuleBase, 1);
        }
        line.Char(')');
    }
    line.Char('\n');
}

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    // A second fault while reporting (or a fault on another thread meanwhile) is not reported.
    if (!sReporting.exchange(true)) {
        const int saved = errno;
        const int fd = open(sReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            PlatWriteCrashReport(fd, signal, info != nullptr ? info->si_addr : nullptr);
            close(fd);
        }
        errno = saved;
    }
    // The default action ends the process with the signal once the handler returns (the
    // faulting instruction runs again) or at once for a raised signal.
    PlatRemoveCrashReport();
    ::signal(signal, SIG_DFL);
    if (signal == SIGABRT || info == nullptr || info->si_code <= 0)
        raise(signal);
}

} // namespace

void PlatWriteCrashReport(int fd, int signal, const void* faultAddress)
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
    line.Flush(fd);
    for (int i = 0; i < count; ++i) {
        WriteFrame(line, i, frames[i]);
        line.Flush(fd);
    }
}

bool PlatWriteCrashReportFile(const char* path)
{
    const int fd = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    if (fd < 0)
        return false;
    PlatWriteCrashReport(fd, 0, nullptr);
    close(fd);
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
    sReporting.store(false);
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
