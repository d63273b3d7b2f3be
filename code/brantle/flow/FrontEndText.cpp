#include "code/brantle/flow/FrontEndText.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/log/ZefLog.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

XTextStream& FrontEndTextLog()
{
    return *ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
}

// A whole decimal integer within [low, high]; no sign for unsigned kinds is not required.
bool FrontEndTextInteger(const char* text, int64_t low, int64_t high, int64_t* value)
{
    if (text == nullptr || *text == '\0')
        return false;
    // strtoll sets errno on overflow but never clears it, so a stale error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    // Parsing in 64 bits lets the range check see the true number before a caller narrows it.
    const long long parsed = std::strtoll(text, &end, 10);
    while (end != nullptr && *end == ' ')
        ++end;
    if (errno != 0 || end == text || end == nullptr || *end != '\0' || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// A finite decimal number, whole text (surrounding blanks allowed).
bool FrontEndTextFloat(const char* begin, const char* stop, float* value)
{
    // The copy ends the text at stop, so one part of a comma-separated vector can meet the
    // whole-text test below.
    std::string text(begin, stop);
    if (text.empty() || text.size() > 64)
        return false;
    errno = 0;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    while (end != nullptr && *end == ' ')
        ++end;
    // strtof accepts "inf" and "nan" without an error, hence the separate finite test.
    if (errno != 0 || end == text.c_str() || end == nullptr || *end != '\0' || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

} // namespace

// Takes up to two leading digits off the name but keeps only the first as selector: "12Main" gives
// 1 and "Main", "Main" gives 0 and "Main".
std::string ZNFE_SplitMenuSelector(const char* name, int32_t* selector)
{
    *selector = 0;
    if (name == nullptr)
        return std::string();
    const char* p = name;
    if (*p >= '0' && *p <= '9') {
        *selector = *p - '0';
        ++p;
        if (*p >= '0' && *p <= '9')
            ++p;
    }
    return std::string(p);
}

ZefResult ZNFE_SetDataFromText(const char* name, const char* value)
{
    DataResourceKind kind = kDRK_Undefined;
    if (name == nullptr || value == nullptr || ZefFailed(ZNGetDataType(name, &kind)))
        return E_FAIL;
    bool written = false;
    switch (kind) {
    case kDRK_Int32: {
        int64_t number = 0;
        written = FrontEndTextInteger(value, INT32_MIN, INT32_MAX, &number) &&
                  ZefSucceeded(ZNSetDataInt(name, int32_t(number)));
        break;
    }
    case kDRK_Uint32: {
        int64_t number = 0;
        // The setter takes a signed integer, so the upper half of the range passes as its bit
        // pattern: 4294967295 goes in as -1.
        written = FrontEndTextInteger(value, 0, UINT32_MAX, &number) &&
                  ZefSucceeded(ZNSetDataInt(name, int32_t(uint32_t(number))));
        break;
    }
    case kDRK_Float32: {
        float number = 0.0f;
        written =
            FrontEndTextFloat(value, value + std::strlen(value), &number) && ZefSucceeded(ZNSetDataFloat(name, number));
        break;
    }
    case kDRK_Vector: {
        float parts[3] = {};
        const char* begin = value;
        size_t found = 0;
        // Exactly three parts: a fourth leaves the vector as it was.
        while (found < 4) {
            const char* comma = std::strchr(begin, ',');
            const char* stop = comma != nullptr ? comma : begin + std::strlen(begin);
            // With "1,2,3,4" the third comma leads to another pass with found at 3, which resets
            // the count so that nothing is written. An empty part, as in "1,,3", fails the parse
            // and ends the same way.
            if (found == 3 || !FrontEndTextFloat(begin, stop, &parts[found])) {
                found = 0;
                break;
            }
            ++found;
            if (comma == nullptr)
                break;
            begin = comma + 1;
        }
        written = found == 3 && ZefSucceeded(ZNSetDataVector(name, XVector3{parts[0], parts[1], parts[2]}));
        break;
    }
    case kDRK_String:
        written = ZefSucceeded(ZNSetDataString(name, value));
        break;
    default:
        break;
    }
    if (!written) {
        FrontEndTextLog() << "ZNMsg.SetDataResource: the value " << name << " does not take the text given\n";
        return E_FAIL;
    }
    return S_OK;
}

// Each conversion must match the kind of its argument, and the arguments must be used up exactly;
// otherwise the result is false and out stays empty. This keeps a wrong template from making
// snprintf read an argument of another type.
bool ZNFillTextTemplate(char* out, size_t size, const char* format, const ZNTemplateArg* args, size_t count)
{
    if (out == nullptr || size == 0)
        return false;
    out[0] = '\0';
    if (format == nullptr || (count != 0 && args == nullptr))
        return false;
    std::string result;
    size_t used = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            result += *p;
            continue;
        }
        const char* spec = p + 1;
        if (*spec == '%') {
            result += '%';
            p = spec;
            continue;
        }
        std::string conversion = "%";
        // The test for the terminator comes first because strchr also finds the '\0' that ends its
        // set.
        while (*spec != '\0' && std::strchr("-+ 0#", *spec) != nullptr && conversion.size() < 6)
            conversion += *spec++;
        int digits = 0;
        while ((*spec >= '0' && *spec <= '9') || *spec == '.') {
            if (++digits > 4)
                return false;
            conversion += *spec++;
        }
        if (used == count)
            return false;
        const ZNTemplateArg& arg = args[used++];
        char piece[600];
        if (*spec == 's') {
            if (arg.Text == nullptr)
                return false;
            // A text longer than the piece is cut: precision keeps snprintf's reading bounded.
            conversion += ".512s";
            // A template with its own precision now holds two dots and is refused; "%10s" has
            // become "%10.512s" and passes.
            if (conversion.find('.') != conversion.rfind('.'))
                return false;
            std::snprintf(piece, sizeof(piece), conversion.c_str(), arg.Text);
        } else if (*spec == 'd' || *spec == 'i' || *spec == 'u') {
            // A null Text marks a number argument, so a text offered to a number conversion is
            // refused.
            if (arg.Text != nullptr)
                return false;
            conversion += *spec == 'u' ? 'u' : 'd';
            if (*spec == 'u')
                std::snprintf(piece, sizeof(piece), conversion.c_str(), unsigned(arg.Number));
            else
                std::snprintf(piece, sizeof(piece), conversion.c_str(), int(arg.Number));
        } else {
            return false;
        }
        result += piece;
        // Leaves p on the conversion letter, which the loop's own step then passes.
        p = spec;
    }
    if (used != count)
        return false;
    // A result too long for out is cut to size - 1 characters and still counts as success.
    std::snprintf(out, size, "%s", result.c_str());
    return true;
}

// If neither the stored string nor the fallback can be filled, the fallback is returned with its
// conversions unfilled, or an empty string if it is null. Filled text is cut at 511 characters.
std::string ZNFillNamedTemplate(const char* textName, const char* fallback, const ZNTemplateArg* args, size_t count)
{
    char text[512];
    const char* format = nullptr;
    if (textName != nullptr && ZefSucceeded(ZNGetDataString(textName, &format)) && format != nullptr &&
        ZNFillTextTemplate(text, sizeof(text), format, args, count))
        return text;
    if (ZNFillTextTemplate(text, sizeof(text), fallback, args, count))
        return text;
    return fallback != nullptr ? std::string(fallback) : std::string();
}

// Hours appear only when there are some: 3725 seconds gives "1:02:05", 65 gives "1:05".
std::string ZNFormatRecordText(const char* holder, uint32_t seconds)
{
    const uint32_t h = seconds / 3600;
    const uint32_t m = (seconds / 60) % 60;
    const uint32_t s = seconds % 60;
    char time[48];
    if (h != 0)
        std::snprintf(time, sizeof(time), "%u:%02u:%02u", h, m, s);
    else
        std::snprintf(time, sizeof(time), "%u:%02u", m, s);
    return std::string(holder != nullptr ? holder : "") + " - " + time;
}

// A null equals nothing, not even another null.
bool ZNEqualsNoCase(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // tolower is undefined for negative values, so characters pass through uint8_t first.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b)))
            return false;
    // At least one text has ended here; they are equal only if both have, so "ab" differs from
    // "abc".
    return *a == *b;
}
