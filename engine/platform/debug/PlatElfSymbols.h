#pragma once
// The functions of a program's full symbol table (the ELF ".symtab" section). The dynamic table
// that dladdr reads holds only exported names, so without this the program's static functions
// and those in anonymous namespaces would show in stack traces as a module and an offset.
// A program file that is stripped, damaged or not a 64-bit little-endian ELF file simply gives
// no names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PlatElfSymbols
{
public:
    // Reads the function symbols of the image bytes (the whole file). False, and no symbols,
    // when the bytes are no 64-bit little-endian ELF image with a symbol table; every offset,
    // count and name is checked against the bytes first.
    bool Parse(const uint8_t* data, size_t size);
    // The function holding the value (an address less the load bias): its name and start; null
    // when no function holds it. Takes no lock and allocates nothing.
    const char* Find(uintptr_t value, uintptr_t* start) const;
    size_t GetCount() const { return m_Entries.size(); }
    // Whether the image is position-independent (its values are offsets from its load base).
    bool IsRelocatable() const { return m_Relocatable; }

private:
    struct Entry
    {
        uintptr_t Start;
        uintptr_t Size;
        size_t Name; // into m_Names
    };
    std::vector<Entry> m_Entries;
    std::string m_Names;
    bool m_Relocatable = false;
};

// Reads the running program's own symbol table once (later calls do nothing) so that code
// addresses in it get names (PlatLookUpCodeAddress). Call it outside a crash handler: it maps
// the program file and allocates. False when the program file gives no names.
bool PlatLoadProgramSymbols();
