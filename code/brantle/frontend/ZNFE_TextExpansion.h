#pragma once
// Display texts of menus may name data values between "/*" and "*/" ("Score: /*Some.Name*/ pts");
// the expansion puts each value's text in place, expanding references inside values too. Texts
// come from modders' data, so the work is bounded: the result is cut to the buffer, a name to 127
// characters, values nest at most kZNFE_MaxExpansionDepth deep and one expansion looks up at most
// kZNFE_MaxExpansionLookups names (a value that names itself ends there with a log line).
// Main thread only.
#include <cstddef>
#include <string>

// Bytes of the shared buffer, its terminating zero included.
constexpr size_t kZNFE_ExpansionBufferSize = 4072;
constexpr size_t kZNFE_MaxExpansionNameLength = 127;
constexpr int kZNFE_MaxExpansionDepth = 8;
constexpr int kZNFE_MaxExpansionLookups = 256;

// The text of a named value: false when there is none.
using ZNFE_TextLookup = bool (*)(const char* name, std::string* text, void* user);

// Appends the expansion of text to out (which is kept below the buffer size), logging each error
// line on the error log.
void ZNFE_ExpandTextInto(const char* text, std::string* out, ZNFE_TextLookup lookup, void* user);

// The expansion with the data values' texts, in the one shared buffer: startNew empties it
// first, otherwise the expansion is appended. The result is valid until the next expansion.
const char* ZNFE_ExpandText(const char* text, bool startNew);
