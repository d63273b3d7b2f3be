#pragma once
// XContainerReadPlan: how the own fields of one container class are read from a stream that
// holds values as their bytes (XObjectInputStream::HoldsValuesAsBytes), for records stored
// under the class's current layout. Fields whose stored form is their bytes (numbers, booleans,
// compounds of numbers, pointers stored as 0) and that follow each other in the record are read
// as one block and copied to their places; every other field reads itself, as XContainer::Read
// does. Where the stream lends its unread bytes (XObjectInputStream::PeekBytes), blocks, empty
// arrays and arrays of numbers are taken from them directly, and texts and references (single or
// in arrays) too where it lends its string and object tables (XObjectInputStream::GetLentStrings,
// GetLentObjects); whatever does not lie there whole, or is anything else, goes the ordinary way.
// The class makes its plan when its schema is finished.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/described/XObjectInputStream.h"

#include <cstdint>
#include <vector>

class XContainer;
class XField;

class XContainerReadPlan
{
public:
    // Largest block read at once; a longer run of fields is read as several blocks.
    static constexpr uint32_t kMaxBlockBytes = 256;

    // The plan for a class's own fields (in declaration order) at its layout version.
    void Build(const std::vector<XField*>& fields, uint8_t layoutVersion);
    void Clear();
    bool IsBuilt() const { return m_built; }
    uint8_t GetLayoutVersion() const { return m_layoutVersion; }
    // Reads the fields into object; every field is attempted and the first failure is the answer.
    ZefResult Read(XObjectInputStream* stream, XContainer* object) const;

    // References taken from lent bytes whose counts are still to be added: the objects are
    // asked for as their indexes are read and counted once the lent run ends, so their lines
    // arrive while the rest of the run is taken. The table holds every object of the file until
    // the read is over, and nothing but the plan runs before they are counted.
    struct PendingHolds
    {
        static constexpr uint32_t kMax = 16;
        XContainer* Objects[kMax];
        uint32_t Count = 0;
        void CountAll();
    };
    // What a stream lends while one record is read, kept across the plans of the record's classes
    // so the stream is asked once per record: [At, End) not taken yet, [Start, At) taken and to be
    // given back (Return) before any call that reads from the stream. Asking the stream for a
    // class's stored layout reads nothing and may come between.
    struct Cursor
    {
        XObjectInputStream::Lent Lent;
        const uint8_t* Start = nullptr;
        const uint8_t* At = nullptr;
        const uint8_t* End = nullptr;
        bool Lending = false;
        PendingHolds Pending;

        // Asks the stream for what it lends, unless that is held already.
        void Take(XObjectInputStream* stream)
        {
            if (Lending)
                return;
            stream->GetLent(&Lent);
            Start = At = Lent.Bytes;
            End = At != nullptr ? At + Lent.Available : nullptr;
            Lending = true;
        }
        size_t Left() const { return size_t(End - At); }
        // Gives the bytes taken back to the stream and counts the references taken.
        void Return(XObjectInputStream* stream)
        {
            if (Lending) {
                if (At != Start)
                    stream->SkipPeeked(size_t(At - Start));
                Lending = false;
            }
            if (Pending.Count != 0)
                Pending.CountAll();
        }
    };
    // Read, for a caller that holds a cursor over the record (given back by the caller).
    ZefResult Read(XObjectInputStream* stream, XContainer* object, Cursor* cursor) const;

private:
    // What one part of a block holds.
    enum class PartForm : uint8_t
    {
        Bytes,   // the object's bytes as they are stored
        Boolean, // one byte, read as 0 or 1
        Pointer, // a stored 32-bit 0 that reads as a null pointer
    };
    // Where the bytes of one stored value (or one component) go in the object.
    struct Part
    {
        uint16_t Offset;
        uint16_t Size; // stored bytes
        PartForm Form;
    };
    // How a step is taken from lent bytes (found once as the plan is built).
    enum class LentForm : uint8_t
    {
        None,       // the step reads itself from the stream
        Block,      // a block of parts
        Array,      // an array of numbers (or an empty array)
        Texts,      // a text or an array of texts
        Reference,  // a container reference
        References, // an array of container references
    };
    // Either a field that reads itself or a block of parts.
    struct Step
    {
        const XField* Field; // null for a block
        const char* Name;    // of the field, or of the block's first field
        bool IntoNothing;    // the field is read and dropped (obsolete, still in this layout)
        bool Array;          // a plain array field (MField): an empty one is taken from lent bytes
        bool Numbers;        // ... of numbers, which are taken from lent bytes whatever their count
        bool Texts;          // a plain text field or array of texts: indexes into the stream's lent table
        bool Reference;      // a plain container reference field (or array of them) of any container class
        uint32_t FirstPart;
        uint32_t PartCount;
        uint32_t Bytes; // of a block; of one element of an array of numbers
        LentForm Lent;
    };
    // Takes an array step from lent bytes [*at, end); false (nothing taken) when it must read
    // itself.
    static bool ReadLentArray(const Step& step, const XObjectInputStream::Lent& lent, XContainer* object,
                              const uint8_t** at, const uint8_t* end, ZefResult* result);
    // Takes a text step (one text, or an array of them) from lent bytes [*at, end) as indexes into
    // the stream's table; false (nothing taken) when it must read itself.
    static bool ReadLentTexts(const Step& step, const XObjectInputStream::Lent& lent, XContainer* object,
                              const uint8_t** at, const uint8_t* end, ZefResult* result);
    // Takes a reference step from lent bytes [*at, end); false (nothing taken) when it must read
    // itself (a bad index, or a slot that holds an object already).
    static bool ReadLentReference(const Step& step, const XObjectInputStream::Lent& lent, XContainer* object,
                                  const uint8_t** at, const uint8_t* end, PendingHolds* pending);
    // Takes an array step of references (any container) from lent bytes [*at, end); false
    // (nothing taken) when it must read itself.
    static bool ReadLentReferences(const Step& step, const XObjectInputStream::Lent& lent, XContainer* object,
                                   const uint8_t** at, const uint8_t* end, ZefResult* result);
    // Appends a part to the open block (a new one when there is none or it is full).
    void AddPart(uint32_t offset, uint32_t size, PartForm form, bool* blockOpen);
    // Puts a block's stored bytes (from) into the object, part by part.
    static void PlaceParts(uint8_t* base, const Part* part, uint32_t count, const uint8_t* from);

    std::vector<Step> m_steps;
    std::vector<Part> m_parts;
    uint8_t m_layoutVersion = 0;
    bool m_built = false;
};
