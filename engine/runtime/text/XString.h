#pragma once
// XString: the engine's text value. One pointer wide, reference counted, copy-on-write.
// Copies share one buffer; a writer first makes the buffer its own. Text is 8-bit and
// zero-terminated; where it meets 16-bit text it is treated as UTF-8.
//
// The buffer carries a 6-byte header in front of the text: holder count, length and
// capacity (terminator included), all 16-bit. A text therefore holds at most
// XString::kMaxLength bytes; operations that would go past that are refused (status + one
// error report) and leave the string unchanged. Holder counts are atomic, so a buffer may be
// shared by strings on different threads; a single XString object is not itself thread-safe.
// Every empty string points at one static buffer that is never counted and never freed.
#include "engine/runtime/base/ZefTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct XStringHeader
{
    uint16_t RefCount;
    uint16_t Length;
    uint16_t Capacity; // bytes of text storage, terminator included
};
static_assert(sizeof(XStringHeader) == 6);

class XString
{
public:
    static constexpr int kMaxLength = 65534;

    XString();
    XString(const char* text);
    XString(const char* text, int n);
    XString(const char* text, int pos, int n);
    explicit XString(int value);
    explicit XString(double value);
    XString(const XString& other);
    XString(XString&& other) noexcept;
    ~XString();

    XString& operator=(const XString& other);
    XString& operator=(XString&& other) noexcept;
    XString& operator=(const char* text);

    ZefResult Assign(const char* text);
    ZefResult Assign(const char* text, int n);
    ZefResult AssignLeft(const XString& other, int n);
    ZefResult AssignRight(const XString& other, int n);
    ZefResult AssignUnicode(const char16_t* units);
    ZefResult Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    ZefResult Append(const char* text);
    ZefResult Append(const char* text, unsigned n);
    ZefResult Append(const XString& other);
    // Inline while the buffer is this string's own and has room (the shared empty buffer has
    // none): a text built a character at a time pays no call per character.
    ZefResult AppendChar(char c)
    {
        XStringHeader* h = Header();
        unsigned length = h->Length;
        if (c != 0 && length + 1 < h->Capacity &&
            std::atomic_ref<uint16_t>(h->RefCount).load(std::memory_order_acquire) == 1) {
            m_text[length] = c;
            m_text[length + 1] = 0;
            h->Length = uint16_t(length + 1);
            return S_OK;
        }
        return AppendCharGrowing(c);
    }
    ZefResult SetLength(int n);
    ZefResult TruncateChars(int n);
    void ToLower();
    void ToUpper();

    int Compare(const char* text) const;
    int CountChars() const;
    int CharsToBytes(int n) const;
    // Decodes into units[0..n): at most n - 1 units, then a 0 unit. E_FAIL on invalid UTF-8
    // (the rest of the buffer is then 0 units).
    ZefResult ToUnicode(char16_t* units, int n) const;

    const char* GetText() const { return m_text; }
    const char* c_str() const { return m_text; }
    operator const char*() const { return m_text; }
    int GetLength() const { return Header()->Length; }
    bool IsEmpty() const { return Header()->Length == 0; }
    int GetCapacity() const { return Header()->Capacity; }
    // Holders of this buffer (1 for the never-counted empty buffer).
    int GetRefCount() const;
    bool IsSharedEmpty() const;

    friend bool operator==(const XString& a, const XString& b);
    friend bool operator==(const XString& a, const char* b);

private:
    // Hands out a file's texts with holders reserved in bulk.
    friend class XStringShareTable;

    XStringHeader* Header() const { return reinterpret_cast<XStringHeader*>(m_text - sizeof(XStringHeader)); }
    // AppendChar without room in a buffer of its own.
    ZefResult AppendCharGrowing(char c);
    static char* NewBuffer(int capacity);
    static char* ShareBuffer(char* text);
    static void ReleaseHeader(char* text);
    // Makes the buffer ours with room for newLength bytes; keepBytes of the old text survive.
    void Unshare(int newLength, int keepBytes);
    // n characters (clamped to 0..length) from the start or the end of other; all of it shares
    // other's buffer.
    ZefResult AssignEnd(const XString& other, int n, bool fromRight);

    char* m_text;
};
static_assert(sizeof(XString) == sizeof(void*));

// The global empty string, for assignments of empty text.
extern const XString XStringEmpty;

// 16-bit unit to UTF-8 (1 to 3 bytes and a terminating zero). buffer needs 4 bytes; null uses a
// per-thread buffer. *length (when given) receives the byte count. Returns the buffer.
char* ZefEncodeUtf8(char16_t unit, int* length, char* buffer);
// Decodes one character. Invalid or cut-off sequences report an error and give unit 0, length 0.
char16_t ZefDecodeUtf8Char(const char* text, int* length);
// New 0-terminated array of 16-bit units (free with ZefFree), or null on invalid UTF-8.
char16_t* ZefUtf8ToUnicode(const char* text);
// How many of a text's first maxBytes bytes to keep so that a cut there splits no UTF-8
// sequence (length: the text's byte count).
size_t ZefUtf8CutLength(const char* text, size_t length, size_t maxBytes);
