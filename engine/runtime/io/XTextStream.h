#pragma once
// XTextStream: formats values as text into any byte stream, plain or HTML-escaped.
// Defaults: radix 10, width 0, precision 6, links and HTML escaping off.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

class XStream;
class XUnknown;

class XTextStream
{
public:
    explicit XTextStream(XStream* output = nullptr);
    ~XTextStream();
    XTextStream(const XTextStream&) = delete;
    XTextStream& operator=(const XTextStream&) = delete;

    // Holds a reference to the output stream (null writes nowhere).
    void SetStream(XStream* output);
    XStream* GetStream() const { return m_pOutput.Get(); }

    void SetRadix(uint32_t radix) { m_Radix = radix & 0x7Fu; }
    uint32_t GetRadix() const { return m_Radix; }
    void SetWidth(uint32_t width) { m_Layout = (m_Layout & ~0xFFu) | (width & 0xFFu); }
    uint32_t GetWidth() const { return m_Layout & 0xFFu; }
    void SetPrecision(uint32_t precision) { m_Layout = (m_Layout & ~0x1F00u) | ((precision & 0x1Fu) << 8); }
    uint32_t GetPrecision() const { return (m_Layout >> 8) & 0x1Fu; }
    // Object pointers written through ZefWriteObjectLink become HTML links.
    void SetLinks(bool on) { m_Links = on ? 1u : 0u; }
    bool GetLinks() const { return m_Links & 1u; }
    // Text written with operator<<(const char*) is HTML-escaped.
    void SetHtml(bool on) { m_Html = on ? 1u : 0u; }
    bool GetHtml() const { return m_Html & 1u; }

    // Raw bytes, never escaped.
    ZefResult Write(const void* data, uint32_t length);

    XTextStream& operator<<(const char* text);
    XTextStream& operator<<(bool value);
    XTextStream& operator<<(int32_t value);
    XTextStream& operator<<(uint32_t value);
    XTextStream& operator<<(int16_t value) { return *this << int32_t(value); }
    XTextStream& operator<<(uint16_t value) { return *this << uint32_t(value); }
    XTextStream& operator<<(int64_t value);
    XTextStream& operator<<(uint64_t value);
    XTextStream& operator<<(long long value) { return *this << int64_t(value); }
    XTextStream& operator<<(unsigned long long value) { return *this << uint64_t(value); }
    XTextStream& operator<<(const void* pointer);
    XTextStream& operator<<(float value);
    XTextStream& operator<<(double value);

    // printf-style text; the format must come from code, never from data.
    ZefResult Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // count copies of a character, in pieces of at most 64.
    ZefResult WritePadding(uint32_t count, char character);

private:
    void WriteEscaped(const char* text, size_t length);

    ZefPtr<XStream> m_pOutput;
    uint32_t m_Radix;
    uint32_t m_Links;
    uint32_t m_Layout;
    uint32_t m_Html;
};

// An object as a link to its debug page when the stream makes links and the object takes part
// in the debug pages; otherwise its address.
void ZefWriteObjectLink(XUnknown* object, XTextStream& stream);

struct ZefHtmlLink
{
    const char* Text;
    const char* Address;
    const char* Title; // may be null
};
// <A href="address" title="title">text</A>; address and title are escaped for the attribute.
void ZefWriteHtmlLink(XTextStream& stream, const ZefHtmlLink& link);

// vsnprintf into a caller buffer of the given size (always terminated); returns the buffer.
char* ZefSprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
