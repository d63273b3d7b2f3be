#include "engine/platform/debug/PlatCodeAddress.h"

#include "engine/platform/debug/PlatElfSymbols.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's own symbol table and where the program is loaded; the base is written before
// the table is published and never changes after.
std::atomic<const PlatElfSymbols*> sProgramSymbols{nullptr};
uintptr_t sProgramBase = 0;

// The function of the program's own table that holds the address, when the address is in the
// program: true with the name and the function's start.
bool ProgramSymbol(const void* address, const Dl_info& info, PlatCodeSymbol* out)
{
    const PlatElfSymbols* table = sProgramSymbols.load(std::memory_order_acquire);
    if (table == nullptr || reinterpret_cast<uintptr_t>(info.dli_fbase) != sProgramBase)
        return false;
    const uintptr_t bias = table->IsRelocatable() ? sProgramBase : 0;
    uintptr_t start = 0;
    const char* name = table->Find(reinterpret_cast<uintptr_t>(address) - bias, &start);
    if (name == nullptr)
        return false;
    out->Symbol = name;
    out->SymbolAddress = start + bias;
    return true;
}

} // namespace

bool PlatLoadProgramSymbols()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info self{};
        if (dladdr(reinterpret_cast<void*>(&PlatLoadProgramSymbols), &self) == 0)
            return;
        const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st
        {
        };
        void* image = MAP_FAILED;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            image = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        if (image == MAP_FAILED)
            return;
        // Made once and kept for the whole run: crash handlers may read it at any time.
        auto* table = new PlatElfSymbols;
        const bool named = table->Parse(static_cast<const uint8_t*>(image), size_t(st.st_size));
        munmap(image, size_t(st.st_size));
        if (!named) {
            delete table;
            return;
        }
        sProgramBase = reinterpret_cast<uintptr_t>(self.dli_fbase);
        sProgramSymbols.store(table, std::memory_order_release);
    });
    return sProgramSymbols.load(std::memory_order_acquire) != nullptr;
}

bool PlatLookUpCodeAddress(const void* address, PlatCodeSymbol* out)
{
    *out = PlatCodeSymbol{};
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0)
        return false;
    out->Module = info.dli_fname;
    out->ModuleBase = reinterpret_cast<uintptr_t>(info.dli_fbase);
    // The program's full table names what its dynamic table leaves out.
    if (ProgramSymbol(address, info, out))
        return true;
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr) {
        out->Symbol = info.dli_sname;
        out->SymbolAddress = reinterpret_cast<uintptr_t>(info.dli_saddr);
    }
    return true;
}

std::string PlatDemangle(const char* symbol)
{
    if (symbol == nullptr)
        return std::string();
    int status = 0;
    char* readable = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr) {
        std::free(readable);
        return symbol;
    }
    std::string text(readable);
    std::free(readable);
    return text;
}
