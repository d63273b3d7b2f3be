#include "engine/runtime/files/ZefXmlObjectRecord.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Layout of an event: its kind (one byte), then
//   starts:       name, attribute count (4 bytes), name and value of each attribute; an object
//                 start ends with its line (8 bytes);
//   text:         length (4 bytes) and the characters;
//   object end:   its line (8 bytes).
// A string is its length (4 bytes), its characters and a zero. Numbers are in the machine's order:
// the record never leaves the process.

namespace {
// A text event stays within what the parser's text callbacks take as a length.
constexpr size_t kMaxTextPiece = size_t(INT_MAX);
} // namespace

void ZefXmlObjectRecord::AddKind(Kind kind)
{
    m_bytes.push_back(char(kind));
    m_openText = 0;
}

void ZefXmlObjectRecord::AddCount(uint64_t value, size_t bytes)
{
    char raw[8];
    if (bytes == 4) {
        const uint32_t narrow = uint32_t(value);
        std::memcpy(raw, &narrow, 4);
    } else {
        std::memcpy(raw, &value, 8);
    }
    m_bytes.append(raw, bytes);
}

size_t ZefXmlObjectRecord::PutString(char* out, size_t at, const char* text, size_t length)
{
    const uint32_t narrow = uint32_t(length);
    std::memcpy(out + at, &narrow, 4);
    std::memcpy(out + at + 4, text, length);
    out[at + 4 + length] = '\0';
    return at + 4 + length + 1;
}

void ZefXmlObjectRecord::AddStart(Kind kind, const char* name, const char* const* attributes, bool withLine,
                                  uint64_t line)
{
    // The event's size first, so that it is written in place with one growth of the buffer at
    // most; a growth at least doubles it, so each byte is copied a bounded number of times.
    const size_t nameLength = std::strlen(name);
    size_t size = 1 + 4 + nameLength + 1 + 4 + (withLine ? 8 : 0);
    uint32_t count = 0;
    for (const char* const* a = attributes; a != nullptr && a[0] != nullptr; a += 2, ++count)
        size += 2 * (4 + 1) + std::strlen(a[0]) + std::strlen(a[1]);
    size_t at = m_bytes.size();
    if (at + size > m_bytes.capacity())
        m_bytes.reserve(std::max(at + size, 2 * m_bytes.capacity()));
    m_bytes.resize(at + size);
    m_openText = 0;
    char* out = m_bytes.data();
    out[at++] = char(kind);
    at = PutString(out, at, name, nameLength);
    std::memcpy(out + at, &count, 4);
    at += 4;
    for (uint32_t i = 0; i < 2 * count; ++i)
        at = PutString(out, at, attributes[i], std::strlen(attributes[i]));
    if (withLine)
        std::memcpy(out + at, &line, 8);
}

void ZefXmlObjectRecord::AddObjectStart(const char* name, const char* const* attributes, uint64_t line)
{
    AddStart(Kind::ObjectStart, name, attributes, true, line);
}

void ZefXmlObjectRecord::AddFieldStart(const char* name, const char* const* attributes)
{
    AddStart(Kind::FieldStart, name, attributes, false, 0);
}

void ZefXmlObjectRecord::AddText(const char* text, size_t length)
{
    while (length != 0) {
        uint32_t held = 0;
        if (m_openText != 0)
            std::memcpy(&held, m_bytes.data() + m_openText, 4);
        if (m_openText == 0 || held == kMaxTextPiece) {
            AddKind(Kind::Text);
            m_openText = m_bytes.size();
            held = 0;
            AddCount(0, 4);
        }
        const size_t piece = length < kMaxTextPiece - held ? length : kMaxTextPiece - held;
        m_bytes.append(text, piece);
        held += uint32_t(piece);
        std::memcpy(&m_bytes[m_openText], &held, 4);
        text += piece;
        length -= piece;
    }
}

void ZefXmlObjectRecord::AddFieldEnd()
{
    AddKind(Kind::FieldEnd);
}

void ZefXmlObjectRecord::AddObjectEnd(uint64_t line)
{
    AddKind(Kind::ObjectEnd);
    AddCount(line, 8);
}

void ZefXmlObjectRecord::Reserve(size_t bytes)
{
    if (bytes > m_bytes.capacity())
        m_bytes.reserve(bytes);
}

void ZefXmlObjectRecord::Clear()
{
    std::string().swap(m_bytes);
    m_openText = 0;
}

uint32_t ZefXmlObjectRecord::Cursor::TakeCount()
{
    uint32_t value = 0;
    std::memcpy(&value, m_record.m_bytes.data() + m_at, 4);
    m_at += 4;
    return value;
}

const char* ZefXmlObjectRecord::Cursor::TakeString()
{
    const uint32_t length = TakeCount();
    const char* text = m_record.m_bytes.data() + m_at;
    m_at += size_t(length) + 1;
    return text;
}

bool ZefXmlObjectRecord::Cursor::Next(Event* out)
{
    const std::string& bytes = m_record.m_bytes;
    if (m_at >= bytes.size())
        return false;
    *out = Event();
    out->What = Kind(uint8_t(bytes[m_at++]));
    switch (out->What) {
    case Kind::ObjectStart:
    case Kind::FieldStart: {
        out->Name = TakeString();
        const uint32_t count = TakeCount();
        m_attributes.clear();
        for (uint32_t i = 0; i < 2 * count; ++i)
            m_attributes.push_back(TakeString());
        m_attributes.push_back(nullptr);
        out->Attributes = m_attributes.data();
        if (out->What == Kind::ObjectStart) {
            std::memcpy(&out->Line, bytes.data() + m_at, 8);
            m_at += 8;
        }
        break;
    }
    case Kind::Text:
        out->Length = TakeCount();
        out->Text = bytes.data() + m_at;
        m_at += out->Length;
        break;
    case Kind::ObjectEnd:
        std::memcpy(&out->Line, bytes.data() + m_at, 8);
        m_at += 8;
        break;
    case Kind::FieldEnd:
        break;
    }
    return true;
}
