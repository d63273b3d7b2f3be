/*
 * Reads a whole text as one number of the type its output pointer names. The overloads lead to one
 * of two templates, which trim blanks, drop a single leading plus and let std::from_chars read the
 * rest. The floating-point template turns to the C library for what that refuses. The caller's
 * output is written only on success.
 */
#include "engine/runtime/base/ZefNumberText.h"

#include "engine/runtime/base/ZefTextBlank.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace {

// The text without the blanks around it; false when nothing else is left.
bool Trim(const char* text, size_t length, const char** begin, const char** end)
{
    if (text == nullptr)
        return false;
    const char* b = text;
    const char* e = text + length;
    while (b < e && ZefIsBlank(*b))
        ++b;
    // The bound at b keeps an all-blank text from being scanned past its start.
    while (e > b && ZefIsBlank(e[-1]))
        --e;
    *begin = b;
    *end = e;
    return b < e;
}

// A plus sign stands only directly before the number (std::from_chars takes none).
bool SkipPlus(const char** begin, const char* end)
{
    // Needs a text that is not empty, which a successful Trim guarantees.
    if (**begin != '+')
        return true;
    ++*begin;
    // Refusing a second sign stops "+-5" from being read as -5; a lone "+" fails the first test.
    return *begin < end && **begin != '+' && **begin != '-' && !ZefIsBlank(**begin);
}

template <class T> bool ParseInteger(const char* text, size_t length, T* out)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!Trim(text, length, &begin, &end) || !SkipPlus(&begin, end))
        return false;
    T value{};
    const std::from_chars_result read = std::from_chars(begin, end, value);
    // Both tests are needed: "300" for a uint8_t is out of range, while "12x" reads well but stops
    // before the end.
    if (read.ec != std::errc() || read.ptr != end)
        return false;
    *out = value;
    return true;
}

template <class T> bool ParseFloat(const char* text, size_t length, T* out)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!Trim(text, length, &begin, &end) || !SkipPlus(&begin, end))
        return false;
    T value{};
    const std::from_chars_result read = std::from_chars(begin, end, value);
    if (read.ec == std::errc() && read.ptr == end) {
        *out = value;
        return true;
    }
    // Hexadecimal numbers (which the general form of std::from_chars does not take) and numbers
    // beyond the type's range: the C library decides, on a copy that ends where the number must.
    const std::string copy(begin, end);
    char* stop = nullptr;
    // The C library sets errno on a range error but does not clear it on success.
    errno = 0;
    if constexpr (std::is_same_v<T, float>)
        value = std::strtof(copy.c_str(), &stop);
    else
        value = std::strtod(copy.c_str(), &stop);
    // ERANGE also reports numbers too small for the type, so only an infinite result is refused:
    // "1e999" fails, "1e-400" passes. An infinity given by name sets no ERANGE.
    if (stop != copy.c_str() + copy.size() || (errno == ERANGE && std::isinf(value)))
        return false;
    *out = value;
    return true;
}

} // namespace

bool ZefParseInteger(const char* text, size_t length, int8_t* out)
{
    return ParseInteger(text, length, out);
}
bool ZefParseInteger(const char* text, size_t length, uint8_t* out)
{
    return ParseInteger(text, length, out);
}
bool ZefParseInteger(const char* text, size_t length, int16_t* out)
{
    return ParseInteger(text, length, out);
}
bool ZefParseInteger(const char* text, size_t length, uint16_t* out)
{
    return ParseInteger(text, length, out);
}
bool ZefParseInteger(const char* text, size_t length, int32_t* out)
{
    return ParseInteger(text, length, out);
}
bool ZefParseInteger(const char* text, size_t length, uint32_t* out)
{
    return ParseInteger(text, length, out);
}
bool ZefParseInteger(const char* text, size_t length, int64_t* out)
{
    return ParseInteger(text, length, out);
}
bool ZefParseInteger(const char* text, size_t length, uint64_t* out)
{
    return ParseInteger(text, length, out);
}

bool ZefParseFloat(const char* text, size_t length, float* out)
{
    return ParseFloat(text, length, out);
}
bool ZefParseFloat(const char* text, size_t length, double* out)
{
    return ParseFloat(text, length, out);
}
