/*
 * Implements a reference-counted, copy-on-write byte string and the UTF-8 conversions around it.
 * Copies go through ShareBuffer, which normally just raises the count in the header before the
 * text. Assign, Append, SetLength and the case changes go through PrepareWrite, which keeps a
 * buffer that has one holder and enough room and otherwise moves the string to a fresh one.
 * ReleaseHeader drops a holder and frees the block with the last. Source text may lie in the
 * buffer being replaced, so the old one is released only after copying.
 */
#include "engine/runtime/text/XString.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/memory/ZefHeap.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The shared empty buffer: holder count 1, length 0, capacity 1, a zero byte of text.
// It is never counted, never written and never freed.
alignas(8) char sEmptyBlock[8] = {1, 0, 0, 0, 1, 0, 0, 0};
// Strings on the shared empty block are recognised by comparing their pointer with this address.
// The initialiser is a constant, so the address is already set when constructors of global strings
// run.
char* const sEmptyText = sEmptyBlock + sizeof(XStringHeader);

inline XStringHeader* HeaderOf(char* text)
{
    // Works only for a pointer to the first byte of a text, because the header ends exactly where
    // the text begins.
    return reinterpret_cast<XStringHeader*>(text - sizeof(XStringHeader));
}

inline std::atomic_ref<uint16_t> CountOf(char* text)
{
    return std::atomic_ref<uint16_t>(HeaderOf(text)->RefCount);
}

// A text that grows by appending gets a buffer with room to spare (at least twice the old one, at
// least 16 bytes), so a text built a character at a time is copied a few times, not once per
// character. Other writes make buffers of the exact size.
int AppendCapacity(int oldCapacity, int newLength)
{
    // Starting from the empty buffer (capacity 1), a one-byte append gets 16 bytes and a 20-byte
    // one gets 21. From 40000 the doubled 80000 is cut to 65535, the largest value the 16-bit
    // Capacity field can hold.
    int capacity = oldCapacity * 2 > 16 ? oldCapacity * 2 : 16;
    if (capacity < newLength + 1)
        capacity = newLength + 1;
    return capacity < XString::kMaxLength + 1 ? capacity : XString::kMaxLength + 1;
}

// Touches no string, so a caller that returns this result before writing leaves its text as it
// was.
ZefResult RefuseLength(size_t length)
{
    ZefReportErrorF("XString: text of %zu bytes is longer than the limit of %d bytes\n", length, XString::kMaxLength);
    return E_INVALIDARG;
}

inline bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

const XString XStringEmpty;

// The capacity includes the terminator and must not exceed 65535, since it is narrowed to 16 bits.
// The one holder counted here is the caller, who stores the text pointer or releases it.
char* XString::NewBuffer(int capacity)
{
    auto* header = static_cast<XStringHeader*>(ZefAlloc(sizeof(XStringHeader) + size_t(capacity)));
    header->RefCount = 1;
    header->Length = 0;
    header->Capacity = uint16_t(capacity);
    char* text = reinterpret_cast<char*>(header) + sizeof(XStringHeader);
    text[0] = 0;
    return text;
}

char* XString::ShareBuffer(char* text)
{
    if (text == sEmptyText)
        return text;
    // A plain increment could wrap a full count to 0 and let the buffer be freed under its
    // holders, so the limit is tested before each exchange. A failed exchange reloads seen.
    // Relaxed order is enough because the string being copied already keeps the buffer alive.
    auto count = CountOf(text);
    uint16_t seen = count.load(std::memory_order_relaxed);
    for (;;) {
        if (seen == 0xFFFF) {
            // Every holder slot is taken: this holder gets a copy of its own instead.
            const XStringHeader* h = HeaderOf(text);
            char* copy = NewBuffer(h->Length + 1);
            memcpy(copy, text, h->Length + 1u);
            HeaderOf(copy)->Length = h->Length;
            return copy;
        }
        if (count.compare_exchange_weak(seen, uint16_t(seen + 1), std::memory_order_relaxed))
            return text;
    }
}

void XString::ReleaseHeader(char* text)
{
    if (text == sEmptyText)
        return;
    // The holder that takes the count from 1 to 0 frees the block. Acquire-release order makes the
    // other holders' last accesses happen before that free.
    if (CountOf(text).fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZefFree(HeaderOf(text));
}

// Makes room for newLength bytes in a buffer of our own. Returns the old buffer when a new one
// was made (the caller releases it once done reading from it), else null. A new buffer has room
// for capacity bytes (at least newLength + 1); keepBytes of the old text are copied into it.
static char* PrepareWrite(char*& text, int newLength, int keepBytes, int capacity, char* (*newBuffer)(int))
{
    if (text != sEmptyText) {
        XStringHeader* h = HeaderOf(text);
        // A count of 1 means no other string can see the write. The acquire load pairs with the
        // decrement in ReleaseHeader, so a former holder on another thread has finished reading.
        // In this case the old text and Length stay as they are, and keepBytes is not applied.
        if (CountOf(text).load(std::memory_order_acquire) == 1 && h->Capacity >= newLength + 1)
            return nullptr;
    }
    char* old = text;
    char* fresh = newBuffer(capacity > newLength + 1 ? capacity : newLength + 1);
    if (keepBytes > 0)
        memcpy(fresh, old, size_t(keepBytes));
    fresh[keepBytes] = 0;
    HeaderOf(fresh)->Length = uint16_t(keepBytes);
    text = fresh;
    return old;
}

// For writers that no longer need the old buffer after the switch: it is released here at once, so
// a source pointer into it would dangle. Assign and Append call PrepareWrite themselves for that
// reason.
void XString::Unshare(int newLength, int keepBytes)
{
    if (char* old = PrepareWrite(m_text, newLength, keepBytes, newLength + 1, &XString::NewBuffer))
        ReleaseHeader(old);
}

XString::XString() : m_text(sEmptyText) {}

// Constructors and assignment have no status to return: a text too long for a string is
// reported by Assign or Format and leaves the string empty (or, for =, unchanged).
XString::XString(const char* text) : m_text(sEmptyText)
{
    (void)Assign(text);
}

XString::XString(const char* text, int n) : m_text(sEmptyText)
{
    if (text && n > 0)
        (void)Assign(text, n);
}

XString::XString(const char* text, int pos, int n) : m_text(sEmptyText)
{
    if (!text || pos < 0 || n <= 0)
        return;
    // A position past the terminator gives the empty string rather than a read beyond the text.
    if (strnlen(text, size_t(pos) + 1) <= size_t(pos))
        return;
    (void)Assign(text + pos, n);
}

XString::XString(int value) : m_text(sEmptyText)
{
    (void)Format("%d", value);
}

// The %f conversion prints six decimals, so 1.5 becomes "1.500000".
XString::XString(double value) : m_text(sEmptyText)
{
    (void)Format("%f", value);
}

XString::XString(const XString& other) : m_text(ShareBuffer(other.m_text)) {}

// Takes over the holder without touching the count. The source must be pointed at the empty block,
// or its destructor would release the same holder again.
XString::XString(XString&& other) noexcept : m_text(other.m_text)
{
    other.m_text = sEmptyText;
}

XString::~XString()
{
    ReleaseHeader(m_text);
}

XString& XString::operator=(const XString& other)
{
    char* shared = ShareBuffer(other.m_text); // before letting go, so self-assignment is safe
    ReleaseHeader(m_text);
    m_text = shared;
    return *this;
}

XString& XString::operator=(XString&& other) noexcept
{
    // Moving a string onto itself must do nothing, since releasing first could free the very text
    // about to be taken over.
    if (this != &other) {
        ReleaseHeader(m_text);
        m_text = other.m_text;
        other.m_text = sEmptyText;
    }
    return *this;
}

XString& XString::operator=(const char* text)
{
    (void)Assign(text);
    return *this;
}

ZefResult XString::Assign(const char* text)
{
    if (!text || !*text) {
        ReleaseHeader(m_text);
        m_text = sEmptyText;
        return S_OK;
    }
    // The bounded scan stops one byte past the limit, which is enough to know the text is too
    // long. The full strlen runs just for the error report.
    size_t length = strnlen(text, size_t(kMaxLength) + 1);
    if (length > size_t(kMaxLength))
        return RefuseLength(strlen(text));
    return Assign(text, int(length));
}

ZefResult XString::Assign(const char* text, int n)
{
    // The length checks come before any change, so a refused call keeps the old text. A null text
    // counts as empty and drops the current buffer.
    if (n < 0)
        return E_INVALIDARG;
    if (n > kMaxLength)
        return RefuseLength(size_t(n));
    size_t length = text ? strnlen(text, size_t(n)) : 0; // never read past the terminator
    if (length == 0) {
        ReleaseHeader(m_text);
        m_text = sEmptyText;
        return S_OK;
    }
    // Keeps 0 bytes because the whole text is replaced. When a new buffer is made, old stays held
    // until the copy is done, so text may point into it.
    char* old = PrepareWrite(m_text, int(length), 0, int(length) + 1, &XString::NewBuffer);
    memmove(m_text, text, length); // text may lie inside our own buffer
    m_text[length] = 0;
    Header()->Length = uint16_t(length);
    if (old)
        ReleaseHeader(old);
    return S_OK;
}

// Counts bytes, not UTF-8 characters. Taking the whole text shares the buffer, while a part is
// copied. For "abcdef" with n = 2, the left end starts at offset 0 and gives "ab"; the right end
// starts at 6 - 2 = 4 and gives "ef".
ZefResult XString::AssignEnd(const XString& other, int n, bool fromRight)
{
    int length = other.GetLength();
    if (n < 0)
        n = 0;
    if (n > length)
        n = length;
    if (n == length) {
        *this = other;
        return S_OK;
    }
    return Assign(other.m_text + (fromRight ? length - n : 0), n);
}

ZefResult XString::AssignLeft(const XString& other, int n)
{
    return AssignEnd(other, n, false);
}

ZefResult XString::AssignRight(const XString& other, int n)
{
    return AssignEnd(other, n, true);
}

ZefResult XString::AssignUnicode(const char16_t* units)
{
    if (!units || !units[0]) {
        ReleaseHeader(m_text);
        m_text = sEmptyText;
        return S_OK;
    }
    // The first pass adds up the encoded size, so a text that is too long is refused before the
    // string changes and the second pass can write without checking room. These sizes must match
    // what ZefEncodeUtf8 produces.
    size_t total = 0;
    for (const char16_t* u = units; *u; ++u) {
        total += *u <= 0x7F ? 1 : *u <= 0x7FF ? 2 : 3;
        if (total > size_t(kMaxLength))
            return RefuseLength(total);
    }
    Unshare(int(total), 0);
    char* out = m_text;
    for (const char16_t* u = units; *u; ++u) {
        int n = 0;
        char bytes[4];
        // Each unit is encoded by itself, so the two halves of a surrogate pair become two
        // three-byte sequences. The local array takes the encoder's terminating zero.
        ZefEncodeUtf8(*u, &n, bytes);
        memcpy(out, bytes, size_t(n));
        out += n;
    }
    *out = 0;
    Header()->Length = uint16_t(total);
    return S_OK;
}

ZefResult XString::Format(const char* format, ...)
{
    if (!format)
        return E_POINTER;
    char small[1024];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy,
    // made beforehand.
    va_list again;
    va_copy(again, args);
    int needed = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    ZefResult result = S_OK;
    if (needed < 0) {
        result = E_FAIL;
    } else if (needed > kMaxLength) {
        result = RefuseLength(size_t(needed));
    } else if (size_t(needed) < sizeof small) {
        result = Assign(small, needed);
    } else {
        // The new buffer is filled before the old one is released, because an argument may be this
        // string's own text.
        char* fresh = NewBuffer(needed + 1);
        vsnprintf(fresh, size_t(needed) + 1, format, again);
        HeaderOf(fresh)->Length = uint16_t(needed);
        ReleaseHeader(m_text);
        m_text = fresh;
    }
    va_end(again);
    return result;
}

ZefResult XString::Append(const char* text)
{
    if (!text || !*text)
        return S_OK;
    // Scanning one byte past the limit is enough for the overload below to refuse a text that is
    // too long.
    return Append(text, unsigned(strnlen(text, size_t(kMaxLength) + 1)));
}

ZefResult XString::Append(const char* text, unsigned n)
{
    if (!text || n == 0)
        return S_OK;
    // n is an upper bound: a terminator inside the first n bytes ends the appended text early.
    size_t add = strnlen(text, n);
    size_t oldLength = size_t(GetLength());
    if (oldLength + add > size_t(kMaxLength))
        return RefuseLength(oldLength + add);
    int newLength = int(oldLength + add);
    // GetCapacity is read before the switch, so growth is based on the old buffer. The old text is
    // carried over, and the old buffer is kept until the appended bytes are copied, which lets a
    // string be appended to itself.
    char* old =
        PrepareWrite(m_text, newLength, int(oldLength), AppendCapacity(GetCapacity(), newLength), &XString::NewBuffer);
    memmove(m_text + oldLength, text, add); // text may lie inside our own buffer
    m_text[newLength] = 0;
    Header()->Length = uint16_t(newLength);
    if (old)
        ReleaseHeader(old);
    return S_OK;
}

ZefResult XString::Append(const XString& other)
{
    return Append(other.m_text, unsigned(other.GetLength()));
}

ZefResult XString::AppendCharGrowing(char c)
{
    // A zero byte would end the text early, so it is ignored and counts as success.
    if (c == 0)
        return S_OK;
    return Append(&c, 1);
}

// Can shorten but not lengthen. Cutting to 0 leaves the string on a buffer of its own, so IsEmpty
// is then true while IsSharedEmpty is false.
ZefResult XString::SetLength(int n)
{
    int length = GetLength();
    if (n < 0 || n > length) {
        ZefReportErrorF("XString: cannot set length %d on a text of %d bytes\n", n, length);
        return E_INVALIDARG;
    }
    if (n == length)
        return S_OK;
    // Asks for room for the old length though fewer bytes are kept, so a newly made buffer can
    // take later appends up to that size.
    Unshare(length, n);
    m_text[n] = 0;
    Header()->Length = uint16_t(n);
    return S_OK;
}

ZefResult XString::TruncateChars(int n)
{
    // Must be refused here: CharsToBytes never matches a negative count and would answer the full
    // length.
    if (n < 0)
        return E_INVALIDARG;
    return SetLength(CharsToBytes(n));
}

void XString::ToLower()
{
    int length = GetLength();
    if (length == 0)
        return;
    Unshare(length, length);
    // Works byte by byte, so the length cannot change. The cast is needed because tolower is
    // undefined for negative values other than EOF.
    for (int i = 0; i < length; ++i)
        m_text[i] = char(tolower(static_cast<unsigned char>(m_text[i])));
}

void XString::ToUpper()
{
    int length = GetLength();
    if (length == 0)
        return;
    Unshare(length, length);
    for (int i = 0; i < length; ++i)
        m_text[i] = char(toupper(static_cast<unsigned char>(m_text[i])));
}

int XString::Compare(const char* text) const
{
    return strcmp(m_text, text ? text : "");
}

// Counts the bytes that start a character and does not validate the text.
int XString::CountChars() const
{
    int chars = 0;
    for (const char* p = m_text; *p; ++p)
        if (!IsContinuation(static_cast<unsigned char>(*p)))
            ++chars;
    return chars;
}

// Stops at the first byte of character n, so a cut there splits no sequence. For the bytes 61 C3
// A9 62 and n = 2, the characters start at 0, 1 and 3, and the answer is 3. A text with fewer
// characters gives its whole length.
int XString::CharsToBytes(int n) const
{
    int length = GetLength();
    int chars = 0;
    int i = 0;
    for (; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(m_text[i]))) {
            if (chars == n)
                break;
            ++chars;
        }
    }
    return i;
}

ZefResult XString::ToUnicode(char16_t* units, int n) const
{
    if (!units || n <= 0)
        return E_INVALIDARG;
    const char* p = m_text;
    int k = 0;
    // One unit is held back for the terminator, so n = 1 decodes nothing. Text that does not fit
    // is cut off and still returns S_OK.
    while (k < n - 1 && *p) {
        int used = 0;
        char16_t unit = ZefDecodeUtf8Char(p, &used);
        if (used == 0) {
            while (k < n)
                units[k++] = 0;
            return E_FAIL;
        }
        units[k++] = unit;
        p += used;
    }
    units[k] = 0;
    return S_OK;
}

// A momentary value: other threads may change it right after the load.
int XString::GetRefCount() const
{
    return CountOf(m_text).load(std::memory_order_relaxed);
}

bool XString::IsSharedEmpty() const
{
    return m_text == sEmptyText;
}

bool operator==(const XString& a, const XString& b)
{
    // Different lengths settle the answer without reading the text, and equal lengths keep memcmp
    // within both buffers.
    return a.GetLength() == b.GetLength() && memcmp(a.m_text, b.m_text, size_t(a.GetLength())) == 0;
}

bool operator==(const XString& a, const char* b)
{
    return a.Compare(b) == 0;
}

// For example, 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC. With a null buffer the result lasts
// only until the thread's next such call.
char* ZefEncodeUtf8(char16_t unit, int* length, char* buffer)
{
    static thread_local char sScratch[4];
    char* out = buffer ? buffer : sScratch;
    int n;
    if (unit <= 0x7F) {
        out[0] = char(unit);
        n = 1;
    } else if (unit <= 0x7FF) {
        out[0] = char(0xC0 | (unit >> 6));
        out[1] = char(0x80 | (unit & 0x3F));
        n = 2;
    } else {
        out[0] = char(0xE0 | ((unit >> 12) & 0x0F));
        out[1] = char(0x80 | ((unit >> 6) & 0x3F));
        out[2] = char(0x80 | (unit & 0x3F));
        n = 3;
    }
    out[n] = 0;
    if (length)
        *length = n;
    return out;
}

size_t ZefUtf8CutLength(const char* text, size_t length, size_t maxBytes)
{
    if (length <= maxBytes)
        return length;
    size_t end = maxBytes;
    // Steps back while the first dropped byte is a continuation byte. For 61 E2 82 AC and maxBytes
    // = 3, end goes from 3 to 1, dropping the whole three-byte character. Reading text[end] stays
    // inside the text because maxBytes is below length here.
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end])))
        --end;
    return end;
}

char16_t ZefDecodeUtf8Char(const char* text, int* length)
{
    int n = 0;
    char16_t unit = 0;
    if (text) {
        const auto* b = reinterpret_cast<const unsigned char*>(text);
        if (b[0] < 0x80) {
            unit = b[0];
            n = 1;
        } else if ((b[0] & 0xE0) == 0xC0) {
            // Continuation bytes are checked before the next one is read, so a sequence cut
            // off by the terminator is never read past; overlong forms are refused too.
            if (IsContinuation(b[1])) {
                unit = char16_t(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
                // The smallest value that needs two bytes is 0x80, so C0 80, which decodes to 0,
                // is refused. The three-byte form has the same test at 0x800.
                n = unit >= 0x80 ? 2 : 0;
            }
        } else if ((b[0] & 0xF0) == 0xE0) {
            if (IsContinuation(b[1]) && IsContinuation(b[2])) {
                unit = char16_t(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
                n = unit >= 0x800 ? 3 : 0;
            }
        }
        // Also reached by stray continuation bytes and by lead bytes from 0xF0 up, whose
        // characters do not fit one 16-bit unit. A zero byte is valid with length 1, so callers
        // tell failure by the length, not the unit.
        if (n == 0) {
            unit = 0;
            ZefReportErrorF(
                "Invalid character found converting from UTF8 to unicode\nText to be converted was: %.*s\r\n",
                kZefReportEchoMax, text);
        }
    }
    if (length)
        *length = n;
    return unit;
}

char16_t* ZefUtf8ToUnicode(const char* text)
{
    if (!text)
        return nullptr;
    size_t bytes = strlen(text);
    // Each unit uses up at least one byte of text, so one unit per byte plus the terminator is
    // always enough.
    auto* units = static_cast<char16_t*>(ZefAlloc((bytes + 1) * sizeof(char16_t)));
    size_t k = 0;
    for (size_t i = 0; i < bytes;) {
        int used = 0;
        char16_t unit = ZefDecodeUtf8Char(text + i, &used);
        if (used == 0) {
            ZefReportErrorF("Invalid character found converting from UTF8 to unicode\r\nString was: %.*s\r\n"
                            "Invalid character was %d at index %zu\r\n",
                            kZefReportEchoMax, text, int(static_cast<signed char>(text[i])), i);
            // No partial result is handed out: the array is freed and the caller gets null.
            ZefFree(units);
            return nullptr;
        }
        units[k++] = unit;
        i += size_t(used);
    }
    units[k] = 0;
    return units;
}
