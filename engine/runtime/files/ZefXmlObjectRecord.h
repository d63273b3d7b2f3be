#pragma once
// ZefXmlObjectRecord: the object elements of an XML archive as the parser delivered them (object
// and field elements with their attributes, field text, the line each object starts and ends
// on), kept in one buffer so that the objects can read their fields after the whole document has
// parsed, every object made, without parsing the text a second time.
//
// Names and values are stored with their terminating zero, so what the record hands back reads
// as the parser's own strings. Nothing is appended while a Cursor walks the record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ZefXmlObjectRecord
{
public:
    enum class Kind : uint8_t
    {
        ObjectStart,
        FieldStart,
        Text,
        FieldEnd,
        ObjectEnd,
    };

    // attributes: name, value, ..., null (as the parser gives them).
    void AddObjectStart(const char* name, const char* const* attributes, uint64_t line);
    void AddFieldStart(const char* name, const char* const* attributes);
    // Consecutive pieces of text are kept as one.
    void AddText(const char* text, size_t length);
    void AddFieldEnd();
    void AddObjectEnd(uint64_t line);
    // Makes room for about bytes of events at once (a hint: the record grows past it as needed).
    void Reserve(size_t bytes);
    // Empties the record and gives its memory back.
    void Clear();

    struct Event
    {
        Kind What = Kind::FieldEnd;
        const char* Name = nullptr;        // starts
        const char** Attributes = nullptr; // starts: valid until the next event is taken
        const char* Text = nullptr;        // text
        size_t Length = 0;                 // text
        uint64_t Line = 0;                 // object start and end
    };

    // Walks the record in the order it was filled.
    class Cursor
    {
    public:
        explicit Cursor(const ZefXmlObjectRecord& record) : m_record(record) {}
        // False after the last event.
        bool Next(Event* out);

    private:
        uint32_t TakeCount();
        const char* TakeString();

        const ZefXmlObjectRecord& m_record;
        size_t m_at = 0;
        std::vector<const char*> m_attributes;
    };

private:
    void AddKind(Kind kind);
    void AddCount(uint64_t value, size_t bytes);
    // Writes a string at out + at (room made by the caller); answers where it ends.
    static size_t PutString(char* out, size_t at, const char* text, size_t length);
    void AddStart(Kind kind, const char* name, const char* const* attributes, bool withLine, uint64_t line);

    std::string m_bytes;
    size_t m_openText = 0; // where the length of the last event stands while it is text, else 0
};
