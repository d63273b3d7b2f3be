#include "engine/runtime/io/XTextStream.h"

#include "engine/runtime/io/XStream.h"
#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefInstanceTracking.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

XTextStream::XTextStream(XStream* output) : m_Radix(10), m_Links(0), m_Layout(6u << 8), m_Html(0)
{
    SetStream(output);
}

XTextStream::~XTextStream()
{
    SetStream(nullptr);
}

void XTextStream::SetStream(XStream* output)
{
    m_pOutput = output;
}

ZefResult XTextStream::Write(const void* data, uint32_t length)
{
    if (!m_pOutput)
        return E_POINTER;
    if (length == 0)
        return S_OK;
    return m_pOutput->Write(data, length, nullptr);
}

void XTextStream::WriteEscaped(const char* text, size_t length)
{
    size_t run = 0; // start of the pending unescaped run
    for (size_t i = 0; i < length; ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '&':
            entity = "&amp;";
            break;
        default:
            continue;
        }
        // The escaped writer and the << operators answer the stream, not a status, as iostreams do.
        (void)Write(text + run, uint32_t(i - run));
        (void)Write(entity, uint32_t(strlen(entity)));
        run = i + 1;
    }
    (void)Write(text + run, uint32_t(length - run));
}

XTextStream& XTextStream::operator<<(const char* text)
{
    if (!text)
        return *this;
    size_t length = strlen(text);
    if (GetHtml())
        WriteEscaped(text, length);
    else
        (void)Write(text, uint32_t(length));
    return *this;
}

XTextStream& XTextStream::operator<<(bool value)
{
    return *this << (value ? "true" : "false");
}

// Digits of a magnitude in the stream's radix (2 to 36; anything else counts as 10), padded on
// the left with blanks to the minimum width.
static int FormatUnsigned(char* out, uint64_t value, uint32_t radix, bool negative, uint32_t width)
{
    if (radix < 2 || radix > 36)
        radix = 10;
    char digits[72];
    int n = 0;
    do {
        uint32_t d = uint32_t(value % radix);
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        value /= radix;
    } while (value);
    if (negative)
        digits[n++] = '-';
    int length = 0;
    for (uint32_t pad = uint32_t(n); pad < width; ++pad)
        out[length++] = ' ';
    while (n)
        out[length++] = digits[--n];
    return length;
}

// Signed conversion as the C runtime's itoa does it: a minus sign in radix 10, the
// two's-complement bits in any other radix.
XTextStream& XTextStream::operator<<(int32_t value)
{
    char text[300];
    bool negative = value < 0 && (m_Radix == 10 || m_Radix < 2 || m_Radix > 36);
    uint64_t magnitude = negative ? uint64_t(-int64_t(value)) : uint64_t(uint32_t(value));
    (void)Write(text, uint32_t(FormatUnsigned(text, magnitude, m_Radix, negative, GetWidth())));
    return *this;
}

XTextStream& XTextStream::operator<<(uint32_t value)
{
    char text[300];
    (void)Write(text, uint32_t(FormatUnsigned(text, value, m_Radix, false, GetWidth())));
    return *this;
}

XTextStream& XTextStream::operator<<(int64_t value)
{
    (void)Printf("%lld", static_cast<long long>(value));
    return *this;
}

XTextStream& XTextStream::operator<<(uint64_t value)
{
    (void)Printf("%llu", static_cast<unsigned long long>(value));
    return *this;
}

// Addresses are 64 bits here: at least eight digits, never cut.
XTextStream& XTextStream::operator<<(const void* pointer)
{
    (void)Printf("0x%08llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return *this;
}

XTextStream& XTextStream::operator<<(float value)
{
    return *this << double(value);
}

XTextStream& XTextStream::operator<<(double value)
{
    (void)Printf("%*.*f", int(GetWidth()), int(GetPrecision()), value);
    return *this;
}

ZefResult XTextStream::Printf(const char* format, ...)
{
    if (!format)
        return E_POINTER;
    // Nothing to write to: the line is not formatted at all (a program without a display keeps
    // writing its statistics every frame).
    if (!m_pOutput)
        return E_POINTER;
    char local[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (n >= 0 && n < int(sizeof local))
        return Write(local, uint32_t(n));
    if (n < 0)
        return E_FAIL;
    // Too long for the stack: one heap buffer of the exact size the first pass measured.
    size_t size = size_t(n) + 1;
    char* heap = static_cast<char*>(ZefAlloc(size));
    va_start(args, format);
    int m = vsnprintf(heap, size, format, args);
    va_end(args);
    ZefResult r = (m == n) ? Write(heap, uint32_t(m)) : E_FAIL;
    ZefFree(heap);
    return r;
}

ZefResult XTextStream::WritePadding(uint32_t count, char character)
{
    char piece[64];
    memset(piece, character, sizeof piece);
    while (count > 0) {
        uint32_t n = count < sizeof piece ? count : uint32_t(sizeof piece);
        ZefResult r = Write(piece, n);
        if (ZefFailed(r))
            return r;
        count -= n;
    }
    return S_OK;
}

void ZefWriteObjectLink(XUnknown* object, XTextStream& stream)
{
    // A cast rather than QueryInterface, as the text form does: taking and dropping a reference
    // would destroy an object whose count is still 0 while its caller holds it.
    ZefObjectBase* base = object && stream.GetLinks() ? dynamic_cast<ZefObjectBase*>(object) : nullptr;
    ZefClass* cls = base ? base->GetClass() : nullptr;
    if (!cls) {
        stream << static_cast<const void*>(object);
        return;
    }
    char address[32];
    snprintf(address, sizeof address, "0x%08llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(object)));
    XString target;
    // Short texts of class names: they always fit.
    (void)target.Format("/%s/%s.html", cls->GetName(), ZefObjectToText(object).GetText());
    XString title;
    (void)title.Format("Instance of %s", cls->GetName());
    ZefWriteHtmlLink(stream, ZefHtmlLink{address, target.GetText(), title.GetText()});
}

void ZefWriteHtmlLink(XTextStream& stream, const ZefHtmlLink& link)
{
    bool html = stream.GetHtml();
    stream.SetHtml(true);
    // Text for a debug page: a link the stream cannot take is cut short.
    (void)stream.Write("<A href=\"", 9);
    stream << (link.Address ? link.Address : "");
    (void)stream.Write("\"", 1);
    if (link.Title) {
        (void)stream.Write(" title=\"", 8);
        stream << link.Title;
        (void)stream.Write("\"", 1);
    }
    (void)stream.Write(">", 1);
    stream.SetHtml(html);
    stream << (link.Text ? link.Text : "");
    (void)stream.Write("</A>", 4);
}

char* ZefSprintf(char* buffer, size_t size, const char* format, ...)
{
    if (!buffer || size == 0)
        return buffer;
    buffer[0] = 0;
    if (!format)
        return buffer;
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, size, format, args);
    va_end(args);
    return buffer;
}
