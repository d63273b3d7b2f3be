#pragma once
#include <cstdint>
#include <string>

// Names for code addresses, from the dynamic symbol tables of the loaded modules and, once
// PlatLoadProgramSymbols has read it, the program's own full symbol table, which names its
// static functions too. Functions a library does not export have no name here.

struct PlatCodeSymbol
{
    const char* Module = nullptr; // file name of the module holding the address; null outside every module
    const char* Symbol = nullptr; // the linker's (mangled) name of the nearest symbol; null when none
    uintptr_t ModuleBase = 0;     // where the module is loaded
    uintptr_t SymbolAddress = 0;  // where the symbol starts
};

// False (and an empty record) for an address outside every loaded module. Takes no lock of
// ours and allocates nothing, so it may run in a crash handler.
bool PlatLookUpCodeAddress(const void* address, PlatCodeSymbol* out);

// The readable form of a linker name ("_ZN3Foo3BarEv" -> "Foo::Bar()"); names that are not
// mangled come back as they are. Allocates: never from a crash handler.
std::string PlatDemangle(const char* symbol);
