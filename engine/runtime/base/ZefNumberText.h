#pragma once
// Numbers read from text as written: the whole text, blanks around it aside, is one number that
// the type holds. A text from outside never wraps, saturates or stops quietly at a stray
// character; the readers that use these report what they refuse.
#include <cstddef>
#include <cstdint>

// Decimal digits with an optional sign ("+" for any type, "-" for signed types); false for any
// other text and for a number beyond the type's range.
bool ZefParseInteger(const char* text, size_t length, int8_t* out);
bool ZefParseInteger(const char* text, size_t length, uint8_t* out);
bool ZefParseInteger(const char* text, size_t length, int16_t* out);
bool ZefParseInteger(const char* text, size_t length, uint16_t* out);
bool ZefParseInteger(const char* text, size_t length, int32_t* out);
bool ZefParseInteger(const char* text, size_t length, uint32_t* out);
bool ZefParseInteger(const char* text, size_t length, int64_t* out);
bool ZefParseInteger(const char* text, size_t length, uint64_t* out);

// A decimal or hexadecimal number, or an infinity or NaN by name, as the C library reads it in
// the C locale; false for any other text and for a finite number beyond the type's range (a
// number below its smallest rounds as the C library rounds it).
bool ZefParseFloat(const char* text, size_t length, float* out);
bool ZefParseFloat(const char* text, size_t length, double* out);
