/*
 * Keeps input messages as text, one line each, and reads them back for replay. Add checks an entry
 * and appends its line to m_Text, which Save writes out in one piece; Load reads a file in chunks
 * and hands the text to Parse, which splits it into lines for ParseLine. A line holds section,
 * time, kind, name, two integers, two floats and a text, separated by single blanks, so a change
 * to Add's order or format needs the same change in ParseLine.
 */
#include "code/brantle/net/InputRecording.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/object/ZefPtr.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

constexpr uint32_t kOpenRead = 0x1;
const char kHex[] = "0123456789abcdef";

bool IsNameCharacter(char c)
{
    // Blanks and line ends separate fields and lines, so a name containing one could not be read
    // back.
    return c > ' ' && c < 0x7f;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Just lower-case digits count, as kHex writes them.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The fields of one line, each checked in turn.
class LineReader
{
public:
    // The reader borrows the range, and the views from Field point into it, so the text must
    // outlive both.
    LineReader(const char* begin, const char* end) : m_At(begin), m_End(end) {}

    // The next field (up to a blank or the end), or an empty view when there is none.
    std::string_view Field()
    {
        const char* start = m_At;
        while (m_At < m_End && *m_At != ' ')
            ++m_At;
        std::string_view field(start, size_t(m_At - start));
        // Just one blank is skipped, so two in a row yield an empty field, which the number, name
        // and text checks refuse.
        if (m_At < m_End)
            ++m_At; // the one blank between fields
        return field;
    }
    bool AtEnd() const { return m_At >= m_End; }

    template <class T> bool Number(T& value, int base = 10)
    {
        const std::string_view field = Field();
        if (field.empty())
            return false;
        const auto result = std::from_chars(field.data(), field.data() + field.size(), value, base);
        // The whole field must be used up: "12x" fails, and so does a number too large for T.
        return result.ec == std::errc() && result.ptr == field.data() + field.size();
    }

    bool FloatBits(float& value)
    {
        uint32_t bits = 0;
        if (!Number(bits, 16))
            return false;
        // Floats travel as their bit pattern, 1.0 as 3f800000, so they come back exactly, with no
        // decimal rounding.
        value = std::bit_cast<float>(bits);
        return true;
    }

    bool Text(std::string& text)
    {
        const std::string_view field = Field();
        // A lone "-" stands for an empty text, since an empty field would look like a missing one.
        if (field == "-")
            return true;
        if (field.empty() || field.size() % 2 != 0 || field.size() / 2 > InputRecording::kMaxTextLength)
            return false;
        for (size_t i = 0; i < field.size(); i += 2) {
            const int high = HexValue(field[i]);
            const int low = HexValue(field[i + 1]);
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false; // a text ends at its first zero byte: a zero inside is no text
            // The pair "48" gives 4 * 16 + 8 = 72, the letter H.
            text.push_back(char(high * 16 + low));
        }
        return true;
    }

private:
    const char* m_At;
    const char* m_End;
};

bool ParseLine(const char* begin, const char* end, RecordedInput& entry)
{
    LineReader line(begin, end);
    uint32_t kind = 0;
    // The kind is checked at full width before it is narrowed; otherwise 300 would wrap to 44 in a
    // byte.
    if (!line.Number(entry.Section) || !line.Number(entry.Time) || !line.Number(kind) ||
        kind >= InputRecording::kKindCount)
        return false;
    entry.Kind = uint8_t(kind);
    const std::string_view name = line.Field();
    if (name.empty() || name.size() > InputRecording::kMaxNameLength)
        return false;
    for (char c : name)
        if (!IsNameCharacter(c))
            return false;
    entry.Name.assign(name);
    // The fields are read in the order Add writes them, and AtEnd refuses a line with further
    // fields. On failure the entry may be partly filled.
    return line.Number(entry.Int1) && line.Number(entry.Int2) && line.FloatBits(entry.Float1) &&
           line.FloatBits(entry.Float2) && line.Text(entry.Text) && line.AtEnd();
}

} // namespace

bool InputRecording::Add(const RecordedInput& entry)
{
    if (m_Count >= kMaxEntries || m_Text.size() >= kMaxFileBytes) {
        // The flag limits the report to the first refused message, as input may keep arriving
        // after the recording is full.
        if (!m_FullLogged)
            ZefReportErrorF("Input recording: full after %zu messages; later input is not recorded\n", m_Count);
        m_FullLogged = true;
        return false;
    }
    // These are the limits ParseLine applies to kind and name. They are tested before anything is
    // appended, so a refused entry leaves no partial line.
    if (entry.Kind >= kKindCount || entry.Name.empty() || entry.Name.size() > kMaxNameLength)
        return false;
    for (char c : entry.Name)
        if (!IsNameCharacter(c))
            return false;
    // Three unsigned values need at most 33 characters with their blanks, and the second group at
    // most 43, so the buffer has room to spare.
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%u %u %u ", entry.Section, entry.Time, unsigned(entry.Kind));
    m_Text += numbers;
    m_Text += entry.Name;
    std::snprintf(numbers, sizeof numbers, " %d %d %08x %08x ", entry.Int1, entry.Int2,
                  std::bit_cast<uint32_t>(entry.Float1), std::bit_cast<uint32_t>(entry.Float2));
    m_Text += numbers;
    // A longer text is cut to the limit, not refused, because ParseLine would reject the line.
    const size_t length = std::min(entry.Text.size(), kMaxTextLength);
    if (length == 0)
        m_Text += '-';
    for (size_t i = 0; i < length; ++i) {
        // The unsigned byte keeps both table indices within 0 to 15: 0x4a becomes "4a".
        const uint8_t byte = uint8_t(entry.Text[i]);
        m_Text += kHex[byte >> 4];
        m_Text += kHex[byte & 15];
    }
    m_Text += '\n';
    ++m_Count;
    return true;
}

ZefResult InputRecording::Save(const char* path) const
{
    if (path == nullptr || path[0] == '\0')
        return E_INVALIDARG;
    const std::string name = ZefResolveGivenPath(path);
    return ZefSaveFileAtomically(name.c_str(), m_Text.data(), m_Text.size(), "Input recording");
}

ZefResult InputRecording::Parse(const char* text, size_t size, std::vector<RecordedInput>& out)
{
    out.clear();
    // A null text of size 0 is accepted and gives an empty list.
    if (text == nullptr && size != 0)
        return E_POINTER;
    const char* at = text;
    const char* end = text + size;
    size_t lineNumber = 0;
    while (at < end) {
        ++lineNumber;
        const char* lineEnd = at;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        RecordedInput entry;
        // One bad line, an empty one included, or one entry too many discards the whole list, so a
        // caller gets all the messages or none.
        if (out.size() >= kMaxEntries || !ParseLine(at, lineEnd, entry)) {
            ZefReportErrorF("Input recording: line %zu is not a recorded message; nothing is replayed\n", lineNumber);
            out.clear();
            return E_INVALIDARG;
        }
        out.push_back(std::move(entry));
        // Stepping over the line end means a final newline starts no extra line, and a last line
        // without one is still read.
        at = lineEnd < end ? lineEnd + 1 : end;
    }
    return S_OK;
}

ZefResult InputRecording::Load(const char* path, std::vector<RecordedInput>& out)
{
    out.clear();
    ZefPtr<XStream> file;
    if (path == nullptr || ZefFailed(ZefOpenGivenPath(path, kOpenRead, file.Put())) || !file)
        return ZEF_E_OPENFAILED;
    std::string text;
    char chunk[65536];
    for (;;) {
        uint32_t read = 0;
        const ZefResult r = file->Read(chunk, sizeof chunk, &read);
        if (ZefFailed(r) || read == 0)
            break;
        text.append(chunk, read);
        // Checking after each chunk keeps the text in memory to at most one chunk beyond the
        // limit, however large the file is.
        if (text.size() > kMaxFileBytes) {
            ZefReportErrorF("Input recording: '%.*s' is larger than %zu bytes; nothing is replayed\n",
                            kZefReportEchoMax, path, kMaxFileBytes);
            return E_INVALIDARG;
        }
    }
    return Parse(text.data(), text.size(), out);
}
