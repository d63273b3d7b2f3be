#include "engine/platform/debug/PlatCodeAddress.h"

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>

bool PlatLookUpCodeAddress(const void* address, PlatCodeSymbol* out)
{
    *out = PlatCodeSymbol{};
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0)
        return false;
    out->Module = info.dli_fname;
    out->ModuleBase = reinterpret_cast<uintptr_t>(info.dli_fbase);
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
