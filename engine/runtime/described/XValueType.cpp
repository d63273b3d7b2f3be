/*
 * Implements the built-in value types as static objects that store, load, print and parse values
 * reached through untyped pointers. Primitive types share one class that switches on the type
 * code, while compound types share another that walks a component table and hands each part to its
 * primitive type. Macros pair a constant info record with an object for every type; kAllTypes
 * collects the objects for lookup by name, GUID or index, and the XVT_ references at the end make
 * the same objects visible to other code. Write and Read must stay mirror images, since a stored
 * field is read back by the type that wrote it.
 */
#include "engine/runtime/described/XValueType.h"

#include "engine/runtime/base/ZefNumberText.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/described/XTypeConverter.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/text/XString.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Base operations shared by every value type.

XValueType::XValueType(const XTypeInfo* info) : m_info(info), m_serial(ZefNextSerialNumber()) {}

XValueType::~XValueType() = default;

// Value types offer no interface through this call. The out pointer is cleared first, so a caller
// that ignores the status does not use a stale one.
ZefResult XValueType::QueryInterface(const ZefGuid&, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return E_NOINTERFACE;
}

// Value types are not counted: AddRef and Release both return 1 and change nothing, so an
// unbalanced pair does no harm and a Release does not delete the object.
uint32_t XValueType::AddRef()
{
    return 1;
}
uint32_t XValueType::Release()
{
    return 1;
}
// Value types have no runtime class, so callers must be ready for null here.
ZefClass* XValueType::GetClass()
{
    return nullptr;
}
const XTypeInfo* XValueType::GetTypeInfo() const
{
    return m_info;
}

// The answer for a type without parts: null and a count of 0. XCompoundValueType overrides this
// together with GetComponentCount.
XComponentAccessor* const* XValueType::GetComponents(uint32_t* count) const
{
    if (count != nullptr)
        *count = 0;
    return nullptr;
}

uint32_t XValueType::GetComponentCount() const
{
    return 0;
}
// Reserved0 to Reserved7 do nothing here but answer E_NOTIMPL.
ZefResult XValueType::Reserved0()
{
    return E_NOTIMPL;
}
ZefResult XValueType::Reserved1()
{
    return E_NOTIMPL;
}
ZefResult XValueType::Reserved2()
{
    return E_NOTIMPL;
}
ZefResult XValueType::Reserved3()
{
    return E_NOTIMPL;
}
ZefResult XValueType::Reserved4()
{
    return E_NOTIMPL;
}
ZefResult XValueType::Reserved5()
{
    return E_NOTIMPL;
}
// Compound types do not override this, so parsing one from text through its value type answers
// E_NOTIMPL.
ZefResult XValueType::FromString(void*, const char*, const char* const*) const
{
    return E_NOTIMPL;
}
ZefResult XValueType::Reserved6()
{
    return E_NOTIMPL;
}
ZefResult XValueType::Reserved7()
{
    return E_NOTIMPL;
}
// Compound types keep this answer as well; their text form comes from ToString.
ZefResult XValueType::Print(XTextStream*, const void*, const char* const*) const
{
    return E_NOTIMPL;
}

// The table ends with a null pointer. A null table counts as empty, so ParseEnum then refuses
// every text and Print reports every value as invalid.
uint32_t ZefEnumNameCount(const char* const* names)
{
    uint32_t n = 0;
    if (names != nullptr)
        while (names[n] != nullptr)
            ++n;
    return n;
}

// Length of the start shared by every name in the table: {"MODE_FAST", "MODE_SLOW"} gives 5, which
// leaves "FAST" and "SLOW" as short forms. ParseEnum and Print both use it, so a printed short
// name can be parsed again.
size_t ZefEnumCommonPrefix(const char* const* names)
{
    if (names == nullptr || names[0] == nullptr)
        return 0;
    // Begins with the whole first name and shrinks as each further name is compared, so the result
    // can only get smaller.
    size_t prefix = std::strlen(names[0]);
    for (uint32_t i = 1; names[i] != nullptr; ++i) {
        size_t k = 0;
        // The k < prefix test keeps the index inside the first name. A shorter names[i] stops the
        // loop by itself, because its terminating zero differs from the character in names[0].
        while (k < prefix && names[i][k] == names[0][k])
            ++k;
        prefix = k;
    }
    return prefix;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Text helpers.

// Enumerator lookup: a full name, a name without the common prefix, or the whole text a
// decimal number below the count. Anything else is refused, so a mistyped name or a number with
// a tail ("1x") never turns silently into some value.
ZefResult ParseEnum(const char* text, const char* const* names, uint32_t* out)
{
    // An enumerator's value is its index in the names table, so the order of the names is part of
    // the meaning of stored values.
    uint32_t n = ZefEnumNameCount(names);
    size_t prefix = ZefEnumCommonPrefix(names);
    for (uint32_t i = 0; i < n; ++i) {
        // Names are tried before numbers, with case taken into account, and the lowest matching
        // index wins.
        if (std::strcmp(names[i], text) == 0 || std::strcmp(names[i] + prefix, text) == 0) {
            *out = i;
            return S_OK;
        }
    }
    uint32_t v = 0;
    // With three names, "2" is accepted and "3" is refused. The number goes into a local first, so
    // out keeps its value on failure.
    if (!ZefParseInteger(text, std::strlen(text), &v) || v >= n)
        return E_FAIL;
    *out = v;
    return S_OK;
}

// A whole number of the type's own width into data; E_FAIL (data unchanged) for anything else.
template <class T> ZefResult ParseNumber(void* data, const char* text)
{
    // Parsing into a local of type T selects the reader for that width and leaves data untouched
    // when the text is refused.
    T value{};
    bool read;
    if constexpr (std::is_floating_point_v<T>)
        read = ZefParseFloat(text, std::strlen(text), &value);
    else
        read = ZefParseInteger(text, std::strlen(text), &value);
    if (!read)
        return E_FAIL;
    // Copied bytewise, so data needs no particular alignment.
    std::memcpy(data, &value, sizeof value);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Primitive types: one class, behaviour chosen by the type code.

class XPrimitiveValueType final : public XValueType
{
public:
    explicit XPrimitiveValueType(const XTypeInfo* info) : XValueType(info) {}

    ZefResult Write(XObjectOutputStream* s, const void* data, const char* name, uint32_t count,
                    const char* const* enumNames) const override;
    ZefResult Read(XObjectInputStream* s, void* data, const char* name, uint32_t count,
                   const char* const* enumNames) const override;
    ZefResult ToString(XString* out, const void* data, uint32_t, uint32_t) const override;
    ZefResult FromString(void* data, const char* text, const char* const* enumNames) const override;
    ZefResult Print(XTextStream* stream, const void* data, const char* const* enumNames) const override;
};

// Most codes go to the stream as one array call under a single name; references and pointers are
// written one element at a time, each under that same name. The enumerator names are not used,
// because enums are stored as numbers.
ZefResult XPrimitiveValueType::Write(XObjectOutputStream* s, const void* data, const char* name, uint32_t count,
                                     const char* const*) const
{
    if (s == nullptr)
        return E_POINTER;
    switch (GetCode()) {
    // Void has no value, so nothing reaches the stream and Read consumes nothing for it.
    case kVT_Void:
        return S_OK;
    case kVT_Boolean:
        return s->WriteBooleanArray(static_cast<const uint8_t*>(data), count, name);
    case kVT_Uint8:
        return s->WriteUint8Array(static_cast<const uint8_t*>(data), count, name);
    case kVT_Int8:
        return s->WriteInt8Array(static_cast<const int8_t*>(data), count, name);
    case kVT_Uint16:
        return s->WriteUint16Array(static_cast<const uint16_t*>(data), count, name);
    case kVT_Int16:
        return s->WriteInt16Array(static_cast<const int16_t*>(data), count, name);
    // All three kinds occupy 32 bits and share one encoding. An enum is stored as its index, so
    // reordering a names table changes what existing data means.
    case kVT_Uint32:
    case kVT_Bitfield32:
    case kVT_Enum:
        return s->WriteUint32Array(static_cast<const uint32_t*>(data), count, name);
    case kVT_Int32:
        return s->WriteInt32Array(static_cast<const int32_t*>(data), count, name);
    case kVT_Uint64:
    case kVT_Bitfield64:
        return s->WriteUint64Array(static_cast<const uint64_t*>(data), count, name);
    case kVT_Int64:
        return s->WriteInt64Array(static_cast<const int64_t*>(data), count, name);
    case kVT_Float32:
        return s->WriteFloat32Array(static_cast<const float*>(data), count, name);
    case kVT_Float64:
        return s->WriteFloat64Array(static_cast<const double*>(data), count, name);
    case kVT_String:
        return s->WriteStringArray(static_cast<const XString*>(data), count, name);
    // Slots hold any object type, so each one is asked for its container interface before it is
    // written.
    case kVT_Interface: {
        ZefObjectBase* const* objects = static_cast<ZefObjectBase* const*>(data);
        for (uint32_t i = 0; i < count; ++i) {
            // Only containers can be referenced from a stored record.
            void* container = nullptr;
            if (objects[i] != nullptr)
                (void)objects[i]->QueryInterface(XContainer::kIid, &container); // none: stored as null
            XContainer* c = static_cast<XContainer*>(container);
            // Called for null too, so the record holds one reference per element and the reader
            // stays in step.
            ZefResult r = s->WriteReference(c, name);
            // Gives back the reference obtained by the query once the stream is done with the
            // object.
            if (c != nullptr)
                c->Release();
            if (ZefFailed(r))
                return r;
        }
        return S_OK;
    }
    case kVT_Container: {
        // These slots already hold container pointers, so no query and no extra reference are
        // needed.
        XContainer* const* objects = static_cast<XContainer* const*>(data);
        for (uint32_t i = 0; i < count; ++i) {
            ZefResult r = s->WriteReference(objects[i], name);
            if (ZefFailed(r))
                return r;
        }
        return S_OK;
    }
    case kVT_Pointer:
        // Addresses mean nothing in a file: a pointer is stored as 0.
        for (uint32_t i = 0; i < count; ++i) {
            // One 32-bit zero per pointer, whatever the size of a pointer in memory; ReadPointers
            // takes the same number of 32-bit values back. Passing false for isDefault does not
            // offer the stream a reason to leave the zero out.
            const ZefResult r = s->WriteUint32(0, name, false);
            if (ZefFailed(r))
                return r;
        }
        return S_OK;
    // The compound code ends here as well, since XCompoundValueType has its own Write.
    default:
        return E_NOTIMPL;
    }
}

// The two cases of a primitive read that need more than one stream call, kept out of the
// dispatch so that the others go straight to the stream without a stack frame of their own.
[[gnu::noinline]] ZefResult ReadContainerReferences(XObjectInputStream* s, void* data, const char* name, uint32_t count)
{
    // With null data the references are still read, then released, which skips the field while
    // keeping the stream position right.
    XContainer** slots = static_cast<XContainer**>(data);
    for (uint32_t i = 0; i < count; ++i) {
        ZefObjectBase* read = nullptr;
        ZefResult r = s->ReadReference(&read, name);
        // A failing read may still have delivered an object, and its reference must be given back
        // before leaving.
        if (ZefFailed(r)) {
            if (read != nullptr)
                read->Release();
            return r;
        }
        // The stored reference is outside data: only a container may land in a container slot.
        XContainer* container = nullptr;
        // The class test comes first because it avoids a query and a reference exchange for
        // objects that derive from XContainer.
        ZefClass* readClass = read != nullptr ? read->GetClass() : nullptr;
        if (readClass != nullptr && readClass->IsDerivedFrom(&XContainer::sClass)) {
            // An object of a container class is its container: the read's reference carries over.
            container = static_cast<XContainer*>(read);
        } else if (read != nullptr) {
            void* asked = nullptr;
            (void)read->QueryInterface(XContainer::kIid, &asked); // refused below when it answers none
            container = static_cast<XContainer*>(asked);
            // A successful query has its own reference, so the one from the read is surplus; after
            // a failed query this drops the last one held here. Either way the counts balance
            // before the null test.
            read->Release();
            if (container == nullptr)
                return E_NOINTERFACE;
        }
        // Continues with the next element instead of returning, so that all count references are
        // consumed.
        if (slots == nullptr) {
            if (container != nullptr)
                container->Release();
            continue;
        }
        // The slot must hold a valid pointer or null on entry, because its old object is released.
        // That happens after the new pointer is in place, so code run by the release does not meet
        // the old one there.
        XContainer* old = slots[i];
        slots[i] = container; // carries the reference from the query
        if (old != nullptr)
            old->Release();
    }
    return S_OK;
}

// Consumes the stored numbers in batches of at most 64 and discards them, then sets the pointers
// to null. A count of 130 is read as 64, 64 and 2, so the stack buffer stays small whatever the
// count.
[[gnu::noinline]] ZefResult ReadPointers(XObjectInputStream* s, void* data, const char* name, uint32_t count)
{
    // The writer stores 0 for every pointer; no stored number is ever taken as an address.
    if (count == 0)
        return S_OK;
    uint32_t scratch[64];
    ZefResult r = S_OK;
    // A failed batch ends the loop through the status test, and that status is what the caller
    // receives.
    for (uint32_t done = 0; done < count && ZefSucceeded(r);) {
        uint32_t n = count - done < 64 ? count - done : 64;
        r = s->ReadUint32Array(scratch, n, name);
        done += n;
    }
    // Done even after a failed read, so no slot keeps its earlier address. The old pointers are
    // overwritten and not released, since the type does not own what they point to.
    if (data != nullptr)
        std::memset(data, 0, size_t(count) * sizeof(void*));
    return r;
}

// Each code must use the stream call that matches the one in Write, or the following fields would
// be read from the wrong place. The pointer to the values goes to the stream as given; the two
// helper functions accept null for it.
ZefResult XPrimitiveValueType::Read(XObjectInputStream* s, void* data, const char* name, uint32_t count,
                                    const char* const*) const
{
    if (s == nullptr)
        return E_POINTER;
    switch (GetCode()) {
    case kVT_Void:
        return S_OK;
    case kVT_Boolean:
        return s->ReadBooleanArray(static_cast<uint8_t*>(data), count, name);
    case kVT_Uint8:
        return s->ReadUint8Array(static_cast<uint8_t*>(data), count, name);
    case kVT_Int8:
        return s->ReadInt8Array(static_cast<int8_t*>(data), count, name);
    case kVT_Uint16:
        return s->ReadUint16Array(static_cast<uint16_t*>(data), count, name);
    case kVT_Int16:
        return s->ReadInt16Array(static_cast<int16_t*>(data), count, name);
    // These share the unsigned 32-bit form used by Write. An enum number is not checked against a
    // names table here; Print is where an out-of-range one shows up.
    case kVT_Uint32:
    case kVT_Bitfield32:
    case kVT_Enum:
        return s->ReadUint32Array(static_cast<uint32_t*>(data), count, name);
    case kVT_Int32:
        return s->ReadInt32Array(static_cast<int32_t*>(data), count, name);
    case kVT_Uint64:
    case kVT_Bitfield64:
        return s->ReadUint64Array(static_cast<uint64_t*>(data), count, name);
    case kVT_Int64:
        return s->ReadInt64Array(static_cast<int64_t*>(data), count, name);
    case kVT_Float32:
        return s->ReadFloat32Array(static_cast<float*>(data), count, name);
    case kVT_Float64:
        return s->ReadFloat64Array(static_cast<double*>(data), count, name);
    case kVT_String:
        return s->ReadStringArray(static_cast<XString*>(data), count, name);
    // No container check in this case, unlike the next one, because the slots are typed as plain
    // objects.
    case kVT_Interface:
        return s->ReadReferenceArray(static_cast<ZefObjectBase**>(data), count, name);
    case kVT_Container:
        return ReadContainerReferences(s, data, name, count);
    case kVT_Pointer:
        return ReadPointers(s, data, name, count);
    default:
        return E_NOTIMPL;
    }
}

// Gives the text of one value; the two unnamed parameters play no part. Data may be null for Void
// alone. Enum is refused because no names table is passed in, so callers that have one use Print.
ZefResult XPrimitiveValueType::ToString(XString* out, const void* data, uint32_t, uint32_t) const
{
    if (out == nullptr || (data == nullptr && GetCode() != kVT_Void))
        return E_POINTER;
    // Enough for the longest text formatted here: a 64-bit decimal number takes up to 20
    // characters including its sign, and an address takes 16.
    char buffer[64];
    switch (GetCode()) {
    case kVT_Void:
        return out->Assign("<nil>");
    case kVT_Boolean:
        return out->Assign(*static_cast<const uint8_t*>(data) != 0 ? "true" : "false");
    case kVT_Uint8:
        std::snprintf(buffer, sizeof buffer, "%u", unsigned(*static_cast<const uint8_t*>(data)));
        break;
    case kVT_Uint16:
        std::snprintf(buffer, sizeof buffer, "%u", unsigned(*static_cast<const uint16_t*>(data)));
        break;
    case kVT_Uint32:
    case kVT_Bitfield32:
        std::snprintf(buffer, sizeof buffer, "%u", *static_cast<const uint32_t*>(data));
        break;
    case kVT_Int8:
        std::snprintf(buffer, sizeof buffer, "%d", int(*static_cast<const int8_t*>(data)));
        break;
    case kVT_Int16:
        std::snprintf(buffer, sizeof buffer, "%d", int(*static_cast<const int16_t*>(data)));
        break;
    case kVT_Int32:
        std::snprintf(buffer, sizeof buffer, "%d", *static_cast<const int32_t*>(data));
        break;
    case kVT_Uint64:
    case kVT_Bitfield64:
        std::snprintf(buffer, sizeof buffer, "%llu", (unsigned long long)*static_cast<const uint64_t*>(data));
        break;
    case kVT_Int64:
        std::snprintf(buffer, sizeof buffer, "%lld", (long long)*static_cast<const int64_t*>(data));
        break;
    case kVT_Float32:
    case kVT_Float64: {
        // Float32 is widened to double so that one format call serves both. The text goes through
        // XString and not the buffer, because a large double written with %f has over 300 digits.
        double value =
            GetCode() == kVT_Float32 ? double(*static_cast<const float*>(data)) : *static_cast<const double*>(data);
        XString text;
        ZefResult r = text.Format("%f", value);
        // Formatting into a local string first means out keeps its old text when this fails.
        if (ZefFailed(r))
            return r;
        *out = text;
        return S_OK;
    }
    case kVT_String:
        *out = *static_cast<const XString*>(data);
        return S_OK;
    // The text is the object's address as 16 hexadecimal digits, meaningful within this run.
    // FromString does not accept it back.
    case kVT_Interface:
        std::snprintf(buffer, sizeof buffer, "%016llx",
                      (unsigned long long)reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data)));
        break;
    default:
        return E_NOTIMPL; // Container, Pointer, Enum have no text form of their own
    }
    return out->Assign(buffer);
}

// Parses one value from text. For numbers, booleans and enums a refused text leaves data
// unchanged; for strings the outcome is that of Assign. The names table matters for Enum alone.
ZefResult XPrimitiveValueType::FromString(void* data, const char* text, const char* const* enumNames) const
{
    if (text == nullptr || (data == nullptr && GetCode() != kVT_Void))
        return E_POINTER;
    switch (GetCode()) {
    case kVT_Void:
        return S_OK;
    case kVT_Boolean:
        // The two words are accepted in any mixture of case, so "TRUE" works, but numbers such as
        // "1" are refused.
        if (strcasecmp(text, "true") == 0)
            *static_cast<uint8_t*>(data) = 1;
        else if (strcasecmp(text, "false") == 0)
            *static_cast<uint8_t*>(data) = 0;
        else
            return E_FAIL;
        return S_OK;
    case kVT_Uint8:
        return ParseNumber<uint8_t>(data, text);
    case kVT_Int8:
        return ParseNumber<int8_t>(data, text);
    case kVT_Uint16:
        return ParseNumber<uint16_t>(data, text);
    case kVT_Int16:
        return ParseNumber<int16_t>(data, text);
    // Bitfields are parsed as one number; there is no syntax here for combining flag names.
    case kVT_Uint32:
    case kVT_Bitfield32:
        return ParseNumber<uint32_t>(data, text);
    case kVT_Int32:
        return ParseNumber<int32_t>(data, text);
    case kVT_Int64:
        return ParseNumber<int64_t>(data, text);
    case kVT_Uint64:
    case kVT_Bitfield64:
        return ParseNumber<uint64_t>(data, text);
    case kVT_Float32:
        return ParseNumber<float>(data, text);
    case kVT_Float64:
        return ParseNumber<double>(data, text);
    case kVT_String:
        return static_cast<XString*>(data)->Assign(text);
    case kVT_Enum: {
        // Parsed into a local so that data changes only when the name or number is accepted.
        uint32_t v = 0;
        ZefResult r = ParseEnum(text, enumNames, &v);
        if (ZefSucceeded(r))
            *static_cast<uint32_t*>(data) = v;
        return r;
    }
    default:
        // Interface, Container, Pointer: a number is no object.
        return E_NOTIMPL;
    }
}

// Writes one value to a text stream and, unlike ToString, handles Enum, Container and Pointer.
// Where the stream operator is used its result is not examined, so S_OK there says that the type
// was handled, not that the stream took the text.
ZefResult XPrimitiveValueType::Print(XTextStream* stream, const void* data, const char* const* enumNames) const
{
    if (stream == nullptr || (data == nullptr && GetCode() != kVT_Void))
        return E_POINTER;
    // Holds the pointer form of 18 characters and the longest enum message, which is 32 characters
    // with -2147483648 in it.
    char buffer[96];
    switch (GetCode()) {
    case kVT_Void:
        return S_OK;
    case kVT_Boolean:
        *stream << (*static_cast<const uint8_t*>(data) != 0);
        return S_OK;
    // Eight- and 16-bit integers are widened to 32 bits so that the stream's integer operator is
    // chosen and a byte is not taken for a character.
    case kVT_Uint8:
        *stream << uint32_t(*static_cast<const uint8_t*>(data));
        return S_OK;
    case kVT_Uint16:
        *stream << uint32_t(*static_cast<const uint16_t*>(data));
        return S_OK;
    case kVT_Uint32:
    case kVT_Bitfield32:
        *stream << *static_cast<const uint32_t*>(data);
        return S_OK;
    case kVT_Int8:
        *stream << int32_t(*static_cast<const int8_t*>(data));
        return S_OK;
    case kVT_Int16:
        *stream << int32_t(*static_cast<const int16_t*>(data));
        return S_OK;
    case kVT_Int32:
        *stream << *static_cast<const int32_t*>(data);
        return S_OK;
    case kVT_Uint64:
    case kVT_Bitfield64:
        *stream << *static_cast<const uint64_t*>(data);
        return S_OK;
    case kVT_Int64:
        *stream << *static_cast<const int64_t*>(data);
        return S_OK;
    case kVT_Float32:
        *stream << *static_cast<const float*>(data);
        return S_OK;
    case kVT_Float64:
        *stream << *static_cast<const double*>(data);
        return S_OK;
    case kVT_String:
        *stream << static_cast<const XString*>(data)->GetText();
        return S_OK;
    // Both kinds of slot are viewed as object pointers, so one call serves them; a null slot is
    // passed on as null.
    case kVT_Interface:
    case kVT_Container:
        ZefWriteObjectLink(*static_cast<ZefObjectBase* const*>(data), *stream);
        return S_OK;
    case kVT_Pointer:
        std::snprintf(buffer, sizeof buffer, "0x%016llx",
                      (unsigned long long)reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data)));
        return stream->Write(buffer, uint32_t(std::strlen(buffer)));
    case kVT_Enum: {
        uint32_t v = *static_cast<const uint32_t*>(data);
        // The comparison is unsigned, so a stored -1 becomes 4294967295 and fails it, then appears
        // as -1 in the message. A missing names table counts 0 names and also ends here.
        if (v >= ZefEnumNameCount(enumNames)) {
            std::snprintf(buffer, sizeof buffer, "Invalid enum value (%d)", int32_t(v));
            return stream->Write(buffer, uint32_t(std::strlen(buffer)));
        }
        *stream << (enumNames[v] + ZefEnumCommonPrefix(enumNames));
        return S_OK;
    }
    default:
        return E_NOTIMPL;
    }
}

// ---------------------------------------------------------------------------------------------
// Compound types.

constexpr uint32_t kLayoutContiguous = 0x1;
// Set when every component has the same type object as the first. Together with kLayoutContiguous
// it allows the array read in XCompoundValueType::Read.
constexpr uint32_t kLayoutUniform = 0x2;
// Marks m_layout as worked out. Without it, a type that is neither contiguous nor uniform would
// have the value 0 and be examined again on each call.
constexpr uint32_t kLayoutComputed = 0x4;

// A value made of named components at fixed offsets, as listed in the type's info record. The
// object itself stays const in use; its accessors and layout flags are worked out on first request
// and kept in mutable members.
class XCompoundValueType final : public XValueType
{
public:
    explicit XCompoundValueType(const XTypeInfo* info) : XValueType(info) {}
    ~XCompoundValueType() override
    {
        // Null when GetComponents was not called, in which case there is nothing to free.
        // Otherwise both the accessors and the array belong to this object.
        if (m_accessors != nullptr) {
            for (uint32_t i = 0; i < m_accessorCount; ++i)
                delete m_accessors[i];
            delete[] m_accessors;
        }
    }

    XComponentAccessor* const* GetComponents(uint32_t* count) const override;
    // The count sits in bits 8 to 15 of Alignment, where CompoundAlign puts it. Matrix4f has
    // 0x1004 there, which gives 16 components.
    uint32_t GetComponentCount() const override { return (m_info->Alignment >> 8) & 0xFF; }
    ZefResult Write(XObjectOutputStream* s, const void* data, const char* name, uint32_t count,
                    const char* const* enumNames) const override;
    ZefResult Read(XObjectInputStream* s, void* data, const char* name, uint32_t count,
                   const char* const* enumNames) const override;
    ZefResult ToString(XString* out, const void* data, uint32_t, uint32_t) const override;

    uint32_t GetLayoutFlags() const;

private:
    mutable XComponentAccessor** m_accessors = nullptr;
    // Kept with the array so that the destructor frees exactly as many accessors as were made.
    mutable uint32_t m_accessorCount = 0;
    // Zero until GetLayoutFlags fills it in.
    mutable uint32_t m_layout = 0;
};

// Returns one accessor per component in table order. The array is made on the first call and stays
// the property of the type, so callers must not free it; later calls return the same pointers.
XComponentAccessor* const* XCompoundValueType::GetComponents(uint32_t* count) const
{
    uint32_t n = GetComponentCount();
    if (m_accessors == nullptr) {
        m_accessors = new XComponentAccessor*[n];
        for (uint32_t i = 0; i < n; ++i)
            m_accessors[i] = new XComponentAccessor(this, &m_info->Components[i]);
        m_accessorCount = n;
    }
    if (count != nullptr)
        *count = n;
    return m_accessors;
}

// Works out once whether the components follow each other without gaps and whether they share one
// type. The table must have at least one entry, because the first serves as the reference for both
// tests.
uint32_t XCompoundValueType::GetLayoutFlags() const
{
    if ((m_layout & kLayoutComputed) == 0) {
        const XComponentInfo* c = m_info->Components;
        uint32_t n = GetComponentCount();
        uint32_t flags = kLayoutContiguous | kLayoutUniform;
        // Starting from the first component's own offset means that a gap in front of it does not
        // count; Read adds the same offset to its start address.
        uint32_t expected = c[0].GetOffset();
        for (uint32_t i = 0; i < n; ++i) {
            if (c[i].GetOffset() != expected)
                flags &= ~kLayoutContiguous;
            if (c[i].Type != c[0].Type)
                flags &= ~kLayoutUniform;
            // For Frustum the six floats end at 24, exactly where the Boolean begins, so it is
            // contiguous; but the Boolean's type differs from Float32, so it is not uniform.
            // Vector3f passes both tests.
            expected = c[i].GetOffset() + c[i].Type->GetSize();
        }
        m_layout = flags | kLayoutComputed;
    }
    return m_layout;
}

// Writes each value as a named group with its components inside, each under its own name. Work
// goes on after a failure so that opened groups are still closed, and the first failure is what
// the caller gets.
ZefResult XCompoundValueType::Write(XObjectOutputStream* s, const void* data, const char* name, uint32_t count,
                                    const char* const* enumNames) const
{
    if (s == nullptr || (data == nullptr && count != 0))
        return E_POINTER;
    const uint8_t* value = static_cast<const uint8_t*>(data);
    uint32_t n = GetComponentCount();
    ZefResult result = S_OK;
    // Steps by the full size of the type, so padding such as the last three bytes of a Frustum is
    // passed over.
    for (uint32_t v = 0; v < count; ++v, value += GetSize()) {
        ZefKeepFirstFailure(result, s->BeginAttributes(name));
        for (uint32_t i = 0; i < n; ++i) {
            const XComponentInfo& c = m_info->Components[i];
            ZefKeepFirstFailure(result, c.Type->Write(s, value + c.GetOffset(), c.Name, 1, enumNames));
        }
        ZefKeepFirstFailure(result, s->EndAttributes(name));
    }
    // Success codes other than S_OK, such as the S_FALSE a stream may give for an omitted value,
    // are reported as S_OK.
    return ZefFailed(result) ? result : S_OK;
}

// Takes one of two routes: a single array read when the layout and the stream allow it, otherwise
// group by group as Write stored the values. With null data the components are read and dropped.
ZefResult XCompoundValueType::Read(XObjectInputStream* s, void* data, const char* name, uint32_t count,
                                   const char* const* enumNames) const
{
    if (s == nullptr)
        return E_POINTER;
    uint32_t n = GetComponentCount();
    const XComponentInfo& first = m_info->Components[0];
    // Like the reference to the first component above, this needs a table with at least one entry.
    uint32_t layout = GetLayoutFlags();
    // Ten Vector3f values become one read of 30 floats under the name "x". No group markers are
    // read on this route, so it suits only streams in which they take up no data; a text archive
    // goes through the loop below. The type's size must also equal component size times count.
    if (!s->IsTextArchive() &&
        (layout & (kLayoutContiguous | kLayoutUniform)) == (kLayoutContiguous | kLayoutUniform)) {
        // The components of all values lie end to end: one array read.
        uint8_t* start = data != nullptr ? static_cast<uint8_t*>(data) + first.GetOffset() : nullptr;
        return first.Type->Read(s, start, first.Name, count * n, enumNames);
    }
    // Every component is read, as XContainer::Read reads every field; the first failure is the answer.
    uint8_t* value = static_cast<uint8_t*>(data);
    ZefResult result = S_OK;
    for (uint32_t v = 0; v < count; ++v) {
        ZefKeepFirstFailure(result, s->BeginAttributes(name));
        for (uint32_t i = 0; i < n; ++i) {
            const XComponentInfo& c = m_info->Components[i];
            ZefKeepFirstFailure(
                result, c.Type->Read(s, value != nullptr ? value + c.GetOffset() : nullptr, c.Name, 1, enumNames));
        }
        ZefKeepFirstFailure(result, s->EndAttributes(name));
        // A null pointer stays null and is not advanced, so each later component is skipped in the
        // same way.
        if (value != nullptr)
            value += GetSize();
    }
    return ZefFailed(result) ? result : S_OK;
}

// A conversion to String registered for this type takes precedence; the built text is the
// fallback. The base conversions include none to String, so a compound type gets the fallback
// until other code registers one.
ZefResult XCompoundValueType::ToString(XString* out, const void* data, uint32_t, uint32_t) const
{
    if (out == nullptr || data == nullptr)
        return E_POINTER;
    // Asks for the live converter and does not create one, so making a text has no side effect on
    // the service. The reference taken by ValueTypeInit keeps the converter available in the
    // meantime.
    XTypeConverter* converter = XTypeConverter::GetInstance();
    if (converter != nullptr && converter->CanConvert(this, &XVT_String))
        return converter->ConvertOne(data, this, out, &XVT_String);
    XString text("(");
    const uint8_t* value = static_cast<const uint8_t*>(data);
    uint32_t n = GetComponentCount();
    // A Coord2f holding 1 and 2 becomes "(x = 1.000000, y = 2.000000)". The closing bracket is
    // added with the last component.
    for (uint32_t i = 0; i < n; ++i) {
        const XComponentInfo& c = m_info->Components[i];
        // A text for people: a part that cannot be made or does not fit is left out.
        XString part;
        (void)c.Type->ToString(&part, value + c.GetOffset(), 0, 0);
        (void)text.Append(c.Name);
        (void)text.Append(" = ");
        (void)text.Append(part);
        (void)text.Append(i + 1 < n ? ", " : ")");
    }
    *out = text;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The type table.

constexpr uint32_t kPrim = kVTCategoryPrimitive;
constexpr uint32_t kComp = kVTCategoryCompound;

// Defines the GUID, the info record and the type object for one primitive. The sizes in memory and
// in a file are given separately because they can differ: a Pointer has the size of an address in
// memory but 4 bytes in a file, matching the 32-bit zero that Write stores. The names ending in
// _Object are what the component tables, kAllTypes and ZEF_EXPORT refer to.
#define ZEF_PRIMITIVE(var, text, code, size, fileSize, align, guid)                                                    \
    constexpr ZefGuid var##_Guid = ZefMakeGuid(guid);                                                                  \
    const XTypeInfo var##_Info = {                                                                                     \
        text, ZefMakeValueTypeFlags(kPrim, code, size), &var##_Guid, nullptr, align, {0, 0}, nullptr, fileSize};       \
    XPrimitiveValueType var##_Object(&var##_Info);

// A new primitive also needs an entry in kAllTypes to be found by lookup, a ZEF_EXPORT line to be
// reachable by name from other code, and cases in the switches above. GUIDs identify types in
// ZefFindValueTypeByGuid, so an existing one must keep its value and no two may be equal.
ZEF_PRIMITIVE(Void, "Void", kVT_Void, 0, 0, 0, "{CE61C954-F17C-4D5F-B7F7-F9E232A08E26}")
ZEF_PRIMITIVE(Boolean, "Boolean", kVT_Boolean, 1, 1, 1, "{FC53F81E-CCD0-4FC4-AB84-A216BC8EA2DE}")
ZEF_PRIMITIVE(Int8, "Int8", kVT_Int8, 1, 1, 1, "{8C42ED17-BA15-420F-9162-303BEB067B97}")
ZEF_PRIMITIVE(Uint8, "Uint8", kVT_Uint8, 1, 1, 1, "{B552DFA8-DBC0-463D-B6B2-168118E3953E}")
ZEF_PRIMITIVE(Int16, "Int16", kVT_Int16, 2, 2, 1, "{7B950678-0A90-4147-811A-1E635E99561D}")
ZEF_PRIMITIVE(Uint16, "Uint16", kVT_Uint16, 2, 2, 1, "{06850F61-4543-409C-9203-E6DF78A85126}")
ZEF_PRIMITIVE(Int32, "Int32", kVT_Int32, 4, 4, 1, "{5636F1D3-91E6-4E21-A0A0-24DA20F9B0C8}")
ZEF_PRIMITIVE(Uint32, "Uint32", kVT_Uint32, 4, 4, 1, "{FB4DC887-9EDB-41D8-94F2-219526ACF3BF}")
ZEF_PRIMITIVE(Int64, "Int64", kVT_Int64, 8, 8, 1, "{EFF6A261-142A-4B70-96B0-27393F4214C9}")
ZEF_PRIMITIVE(Uint64, "Uint64", kVT_Uint64, 8, 8, 1, "{C083C1A3-3CBB-4268-8523-746B038FE124}")
ZEF_PRIMITIVE(Float32, "Float32", kVT_Float32, 4, 4, 1, "{74CDDA86-DFBB-47C5-A1B3-1836608728E9}")
ZEF_PRIMITIVE(Float64, "Float64", kVT_Float64, 8, 8, 1, "{126A9E43-ABDC-4152-ADDF-F0D5CCCEBD20}")
ZEF_PRIMITIVE(String, "String", kVT_String, sizeof(XString), 4, 1, "{8E9BDCB0-84B8-40A7-BA17-E49F22425880}")
ZEF_PRIMITIVE(Pointer, "Pointer", kVT_Pointer, sizeof(void*), 4, 1, "{DC17C8D5-55BF-4805-8687-571270FEF7AB}")
ZEF_PRIMITIVE(Enum, "Enum", kVT_Enum, 4, 4, 1, "{D9FDBD94-B5EF-4675-A860-571FBCFA5D85}")
ZEF_PRIMITIVE(Interface, "Interface", kVT_Interface, sizeof(void*), 4, 1, "{F0DF85A7-1311-42E3-B4D2-9FE3DFF7299F}")
ZEF_PRIMITIVE(Container, "Container", kVT_Container, sizeof(void*), 4, 4, "{09086EBD-D8E1-4274-90F2-87756F5AAAE0}")
ZEF_PRIMITIVE(Bitfield32, "Bitfield32", kVT_Bitfield32, 4, 4, 1, "{4609155A-B354-49E0-9DF7-A9FEF3F8DECE}")
ZEF_PRIMITIVE(Bitfield64, "Bitfield64", kVT_Bitfield64, 8, 8, 1, "{DB3DCD95-C3CF-4C4F-B0B7-002BA104087B}")

#undef ZEF_PRIMITIVE

constexpr uint32_t Off(uint32_t offset)
{
    // The offset occupies the upper 16 bits, so Off(12) is 0x000C0000 and the lower half stays 0.
    // Offsets must be below 65536.
    return offset << 16;
}

// Component tables. Families share one table; each type uses its first n entries.
const XComponentInfo kColorF[] = {{"r", Off(0), &Float32_Object},
                                  {"g", Off(4), &Float32_Object},
                                  {"b", Off(8), &Float32_Object},
                                  {"a", Off(12), &Float32_Object}};
// One byte per channel, so the offsets go up by 1 where kColorF goes up by 4.
const XComponentInfo kColorUb[] = {{"r", Off(0), &Uint8_Object},
                                   {"g", Off(1), &Uint8_Object},
                                   {"b", Off(2), &Uint8_Object},
                                   {"a", Off(3), &Uint8_Object}};
// A packed 16-bit colour is a single component. Color4444 and Color1555 share it, so files and
// texts carry the whole number and not the separate channels.
const XComponentInfo kColor16[] = {{"color", Off(0), &Uint16_Object}};
// Shared by the Coord, Normal, Vector and Quat types with float parts; a change to a name or
// offset here affects all of them, including the names written to text archives.
const XComponentInfo kXyzwF[] = {{"x", Off(0), &Float32_Object},
                                 {"y", Off(4), &Float32_Object},
                                 {"z", Off(8), &Float32_Object},
                                 {"w", Off(12), &Float32_Object}};
const XComponentInfo kXyzwS[] = {{"x", Off(0), &Int16_Object},
                                 {"y", Off(2), &Int16_Object},
                                 {"z", Off(4), &Int16_Object},
                                 {"w", Off(6), &Int16_Object}};
const XComponentInfo kXyzwB[] = {
    {"x", Off(0), &Int8_Object}, {"y", Off(1), &Int8_Object}, {"z", Off(2), &Int8_Object}, {"w", Off(3), &Int8_Object}};
const XComponentInfo kMatrix3[] = {
    {"m11", Off(0), &Float32_Object},  {"m12", Off(4), &Float32_Object},  {"m13", Off(8), &Float32_Object},
    {"m21", Off(12), &Float32_Object}, {"m22", Off(16), &Float32_Object}, {"m23", Off(20), &Float32_Object},
    {"m31", Off(24), &Float32_Object}, {"m32", Off(28), &Float32_Object}, {"m33", Off(32), &Float32_Object}};
const XComponentInfo kMatrix43[] = {
    {"m11", Off(0), &Float32_Object},  {"m12", Off(4), &Float32_Object},  {"m13", Off(8), &Float32_Object},
    {"m21", Off(12), &Float32_Object}, {"m22", Off(16), &Float32_Object}, {"m23", Off(20), &Float32_Object},
    {"m31", Off(24), &Float32_Object}, {"m32", Off(28), &Float32_Object}, {"m33", Off(32), &Float32_Object},
    {"m41", Off(36), &Float32_Object}, {"m42", Off(40), &Float32_Object}, {"m43", Off(44), &Float32_Object}};
// Each row has a fourth entry, so m21 lies at 16 here and at 12 in the two tables above. That is
// why this type cannot use the start of a shared table as the vectors do.
const XComponentInfo kMatrix4[] = {
    {"m11", Off(0), &Float32_Object},  {"m12", Off(4), &Float32_Object},  {"m13", Off(8), &Float32_Object},
    {"m14", Off(12), &Float32_Object}, {"m21", Off(16), &Float32_Object}, {"m22", Off(20), &Float32_Object},
    {"m23", Off(24), &Float32_Object}, {"m24", Off(28), &Float32_Object}, {"m31", Off(32), &Float32_Object},
    {"m32", Off(36), &Float32_Object}, {"m33", Off(40), &Float32_Object}, {"m34", Off(44), &Float32_Object},
    {"m41", Off(48), &Float32_Object}, {"m42", Off(52), &Float32_Object}, {"m43", Off(56), &Float32_Object},
    {"m44", Off(60), &Float32_Object}};
const XComponentInfo kBoundSphere[] = {{"x", Off(0), &Float32_Object},
                                       {"y", Off(4), &Float32_Object},
                                       {"z", Off(8), &Float32_Object},
                                       {"Radius", Off(12), &Float32_Object}};
const XComponentInfo kBoundBox[] = {{"min_x", Off(0), &Float32_Object},  {"min_y", Off(4), &Float32_Object},
                                    {"min_z", Off(8), &Float32_Object},  {"max_x", Off(12), &Float32_Object},
                                    {"max_y", Off(16), &Float32_Object}, {"max_z", Off(20), &Float32_Object}};
// The last component is a one-byte Boolean at 24 while the type's size is 28, which leaves bytes
// 25 to 27 unused. The mixed types keep it off the array read, so the padding is not read as data.
const XComponentInfo kFrustum[] = {{"Left", Off(0), &Float32_Object},     {"Right", Off(4), &Float32_Object},
                                   {"Top", Off(8), &Float32_Object},      {"Bottom", Off(12), &Float32_Object},
                                   {"Front", Off(16), &Float32_Object},   {"Back", Off(20), &Float32_Object},
                                   {"Parallel", Off(24), &Boolean_Object}};
// Same shape as kFrustum: six floats and one Boolean byte, read component by component.
const XComponentInfo kRay[] = {{"Pos_x", Off(0), &Float32_Object},    {"Pos_y", Off(4), &Float32_Object},
                               {"Pos_z", Off(8), &Float32_Object},    {"Dir_x", Off(12), &Float32_Object},
                               {"Dir_y", Off(16), &Float32_Object},   {"Dir_z", Off(20), &Float32_Object},
                               {"Infinite", Off(24), &Boolean_Object}};

// Packs the component size into the low byte and the count into the next: size 4 and count 3 give
// 0x304. GetComponentCount masks with 0xFF, so a count above 255 would be cut.
constexpr uint32_t CompoundAlign(uint32_t componentSize, uint32_t count)
{
    return componentSize | (count << 8);
}

// The compound counterpart of ZEF_PRIMITIVE. One size serves for both memory and file, and count
// must not exceed the entries in the table, since components are indexed up to it. For a type
// whose components share one type, size must be componentSize times count, because the array read
// relies on that.
#define ZEF_COMPOUND(var, text, size, table, componentSize, count, guid)                                               \
    constexpr ZefGuid var##_Guid = ZefMakeGuid(guid);                                                                  \
    const XTypeInfo var##_Info = {text,                                                                                \
                                  ZefMakeValueTypeFlags(kComp, kVT_Compound, size),                                    \
                                  &var##_Guid,                                                                         \
                                  nullptr,                                                                             \
                                  CompoundAlign(componentSize, count),                                                 \
                                  {0, 0},                                                                              \
                                  table,                                                                               \
                                  size};                                                                               \
    XCompoundValueType var##_Object(&var##_Info);

// Types with the same table and size, such as Coord3f, Normal3f and Vector3f, remain separate
// types with their own GUID and object. XTypeConverter compares objects, so converting between
// them needs a registered function even though the bytes match.
ZEF_COMPOUND(Color1f, "Color1f", 4, kColorF, 4, 1, "{31F02DFD-5D4D-4502-90A9-8272970CB494}")
ZEF_COMPOUND(Color2f, "Color2f", 8, kColorF, 4, 2, "{3874556C-D5D6-4F5E-A5F8-0607D8870D79}")
ZEF_COMPOUND(Color3f, "Color3f", 12, kColorF, 4, 3, "{F50BB895-5506-4652-AF6B-12CCDB6AF1FB}")
ZEF_COMPOUND(Color4f, "Color4f", 16, kColorF, 4, 4, "{5E9461D7-5F39-455F-B295-11E305437AD8}")
ZEF_COMPOUND(Color1ub, "Color1ub", 1, kColorUb, 1, 1, "{0082E18A-212F-4FC9-B98F-E6E8A7F41236}")
ZEF_COMPOUND(Color2ub, "Color2ub", 2, kColorUb, 1, 2, "{CC4C90CC-C057-4DE6-AA4D-955EFC7DCC49}")
ZEF_COMPOUND(Color3ub, "Color3ub", 3, kColorUb, 1, 3, "{388F84BD-1886-4187-9DDD-680377E67EBF}")
ZEF_COMPOUND(Color4ub, "Color4ub", 4, kColorUb, 1, 4, "{D72ACEB0-ADB4-4103-97E5-284CFA405F2A}")
ZEF_COMPOUND(Color4444, "Color4444", 2, kColor16, 2, 1, "{7D8BC4D4-771A-4317-9896-34800B353672}")
ZEF_COMPOUND(Color1555, "Color1555", 2, kColor16, 2, 1, "{56FA75A5-E36B-44B3-99A9-60B15D704B83}")
ZEF_COMPOUND(Coord1f, "Coord1f", 4, kXyzwF, 4, 1, "{8C5C5D79-E3CF-4441-AE85-2AD40118EFC1}")
ZEF_COMPOUND(Coord2f, "Coord2f", 8, kXyzwF, 4, 2, "{E1CA01B9-2AA2-4361-83AB-05A6C423526F}")
ZEF_COMPOUND(Coord3f, "Coord3f", 12, kXyzwF, 4, 3, "{839943B5-B4CE-495A-A911-F6C1C43CF465}")
ZEF_COMPOUND(Coord4f, "Coord4f", 16, kXyzwF, 4, 4, "{D43AFF27-4AA2-4A04-B100-34802231C609}")
ZEF_COMPOUND(Coord1s, "Coord1s", 2, kXyzwS, 2, 1, "{365CF250-E8E7-4C33-BDF4-2CA6BA336F96}")
ZEF_COMPOUND(Coord2s, "Coord2s", 4, kXyzwS, 2, 2, "{6046C9D2-5975-409E-8298-58C7108C34AD}")
ZEF_COMPOUND(Coord3s, "Coord3s", 6, kXyzwS, 2, 3, "{C965B27B-5651-4F98-BDB5-C2F5608AB583}")
ZEF_COMPOUND(Coord4s, "Coord4s", 8, kXyzwS, 2, 4, "{4F63B1B8-752B-4E3D-9F81-ABF6A2BCC914}")
ZEF_COMPOUND(Coord1b, "Coord1b", 1, kXyzwB, 1, 1, "{0CD2F893-4F8D-4C8D-98EF-C1A982305502}")
ZEF_COMPOUND(Coord2b, "Coord2b", 2, kXyzwB, 1, 2, "{335513EF-B926-4041-9F30-81169D96925E}")
ZEF_COMPOUND(Coord3b, "Coord3b", 3, kXyzwB, 1, 3, "{B81F4EAF-FBBE-4968-B542-B5CE5FFC0147}")
ZEF_COMPOUND(Coord4b, "Coord4b", 4, kXyzwB, 1, 4, "{8702367D-E1E4-42F2-AD47-AB195C2B56F7}")
ZEF_COMPOUND(Normal2f, "Normal2f", 8, kXyzwF, 4, 2, "{ACCF5579-2CC5-490C-88BE-8B690E0FF648}")
ZEF_COMPOUND(Normal3f, "Normal3f", 12, kXyzwF, 4, 3, "{BB138221-A815-4782-8E0C-2A778B0A6947}")
ZEF_COMPOUND(Normal4f, "Normal4f", 16, kXyzwF, 4, 4, "{0A9286F0-2DA0-4BBC-B28E-DBE4183B88FE}")
ZEF_COMPOUND(Normal2s, "Normal2s", 4, kXyzwS, 2, 2, "{1743AAA9-80F9-4368-8882-85523CD57B51}")
ZEF_COMPOUND(Normal3s, "Normal3s", 6, kXyzwS, 2, 3, "{6930DCAA-05DE-46D9-8B71-E44FCE76AE5E}")
ZEF_COMPOUND(Normal4s, "Normal4s", 8, kXyzwS, 2, 4, "{87F8C75E-379B-47D3-9619-F2E7983CE415}")
ZEF_COMPOUND(Normal2b, "Normal2b", 2, kXyzwB, 1, 2, "{9EE97B90-9588-4EA9-A135-E10014CA58A1}")
ZEF_COMPOUND(Normal3b, "Normal3b", 3, kXyzwB, 1, 3, "{E90CE874-18EB-4559-9CD9-A257222B6740}")
ZEF_COMPOUND(Normal4b, "Normal4b", 4, kXyzwB, 1, 4, "{06F5F6C0-85E8-4651-BF31-17529DD97ED5}")
ZEF_COMPOUND(Vector2f, "Vector2f", 8, kXyzwF, 4, 2, "{7A70C78C-E7AE-487C-B1B5-33819AEA1483}")
ZEF_COMPOUND(Vector3f, "Vector3f", 12, kXyzwF, 4, 3, "{FDA0E1C0-003F-4B28-9054-95020CC7C058}")
ZEF_COMPOUND(Vector4f, "Vector4f", 16, kXyzwF, 4, 4, "{65DCFF3F-CEA2-4177-830F-13C3533DC5AE}")
ZEF_COMPOUND(Vector2s, "Vector2s", 4, kXyzwS, 2, 2, "{FA15179A-7F41-49C6-A2F4-81FC1041A9D9}")
ZEF_COMPOUND(Vector3s, "Vector3s", 6, kXyzwS, 2, 3, "{57935B7D-13C1-4FD1-8786-B048693259B3}")
ZEF_COMPOUND(Vector4s, "Vector4s", 8, kXyzwS, 2, 4, "{14C4919A-BB0A-45F5-B794-3693E57A04F8}")
ZEF_COMPOUND(Vector2b, "Vector2b", 2, kXyzwB, 1, 2, "{B64F62F9-B716-4A25-A449-B40EB38E1656}")
ZEF_COMPOUND(Vector3b, "Vector3b", 3, kXyzwB, 1, 3, "{59D0593D-B878-4644-90AE-36EBD814E122}")
ZEF_COMPOUND(Vector4b, "Vector4b", 4, kXyzwB, 1, 4, "{018C80C7-5C0B-4D1D-B4CD-7A2E19057E1E}")
ZEF_COMPOUND(Matrix3f, "Matrix3f", 36, kMatrix3, 4, 9, "{E16EE891-5ED4-4814-BF8F-2A18DC81F98F}")
ZEF_COMPOUND(Matrix43f, "Matrix43f", 48, kMatrix43, 4, 12, "{5F02C23A-771A-4910-904E-C60FA3F689F7}")
ZEF_COMPOUND(Matrix4f, "Matrix4f", 64, kMatrix4, 4, 16, "{6834753B-31FF-4A1F-97C6-5CC32CE19E20}")
ZEF_COMPOUND(BoundSphere, "BoundSphere", 16, kBoundSphere, 4, 4, "{7E9C59C9-C9FA-48C7-ACAC-45AF3F17CD87}")
ZEF_COMPOUND(BoundBox, "BoundBox", 24, kBoundBox, 4, 6, "{1271093E-0016-4F9E-B725-C41542E54277}")
ZEF_COMPOUND(Frustum, "Frustum", 28, kFrustum, 4, 7, "{360E15F1-439E-4BE1-B912-AB2B92C0BAED}")
ZEF_COMPOUND(Ray, "Ray", 28, kRay, 4, 7, "{26CEA868-7FD1-4C16-B9FC-EF0EEF70D39A}")
ZEF_COMPOUND(Quat, "Quat", 16, kXyzwF, 4, 4, "{F691809D-F7F8-4BEA-A4FB-DF1EAC536973}")

#undef ZEF_COMPOUND

const XValueType* const kAllTypes[] = {
    &Void_Object,       &Boolean_Object,  &Int8_Object,        &Uint8_Object,     &Int16_Object,     &Uint16_Object,
    &Int32_Object,      &Uint32_Object,   &Int64_Object,       &Uint64_Object,    &Float32_Object,   &Float64_Object,
    &String_Object,     &Pointer_Object,  &Enum_Object,        &Interface_Object, &Container_Object, &Bitfield32_Object,
    &Bitfield64_Object, &Color1f_Object,  &Color2f_Object,     &Color3f_Object,   &Color4f_Object,   &Color1ub_Object,
    &Color2ub_Object,   &Color3ub_Object, &Color4ub_Object,    &Color4444_Object, &Color1555_Object, &Coord1f_Object,
    &Coord2f_Object,    &Coord3f_Object,  &Coord4f_Object,     &Coord1s_Object,   &Coord2s_Object,   &Coord3s_Object,
    &Coord4s_Object,    &Coord1b_Object,  &Coord2b_Object,     &Coord3b_Object,   &Coord4b_Object,   &Normal2f_Object,
    &Normal3f_Object,   &Normal4f_Object, &Normal2s_Object,    &Normal3s_Object,  &Normal4s_Object,  &Normal2b_Object,
    &Normal3b_Object,   &Normal4b_Object, &Vector2f_Object,    &Vector3f_Object,  &Vector4f_Object,  &Vector2s_Object,
    &Vector3s_Object,   &Vector4s_Object, &Vector2b_Object,    &Vector3b_Object,  &Vector4b_Object,  &Matrix3f_Object,
    &Matrix43f_Object,  &Matrix4f_Object, &BoundSphere_Object, &BoundBox_Object,  &Frustum_Object,   &Ray_Object,
    &Quat_Object,
};

} // namespace

// Tells a caller how values of a type are laid out in storage. Null is allowed and gives Other,
// because dynamic_cast turns a null pointer into null for both classes.
XStoredForm ZefStoredFormOf(const XValueType* type)
{
    // Only the value types made here read the way the form says; any other reads itself.
    if (dynamic_cast<const XPrimitiveValueType*>(type) != nullptr) {
        switch (type->GetCode()) {
        case kVT_Boolean:
            return XStoredForm::Boolean;
        case kVT_Int8:
        case kVT_Uint8:
        case kVT_Int16:
        case kVT_Uint16:
        case kVT_Int32:
        case kVT_Uint32:
        case kVT_Int64:
        case kVT_Uint64:
        case kVT_Float32:
        case kVT_Float64:
        case kVT_Enum:
        case kVT_Bitfield32:
        case kVT_Bitfield64:
            return XStoredForm::Number;
        // Kept apart from the numbers because a pointer's stored form is a 32-bit zero and not its
        // contents.
        case kVT_Pointer:
            return XStoredForm::Pointer;
        // Void, String, Interface and Container end here.
        default:
            return XStoredForm::Other;
        }
    }
    const auto* compound = dynamic_cast<const XCompoundValueType*>(type);
    if (compound == nullptr || compound->GetComponentCount() == 0)
        return XStoredForm::Other;
    const XComponentInfo* c = compound->GetTypeInfo()->Components;
    for (uint32_t i = 0; i < compound->GetComponentCount(); ++i) {
        // A component that is itself compound would give NumberCompound, which the test below does
        // not accept, so nested compounds count as Other.
        XStoredForm form = ZefStoredFormOf(c[i].Type);
        if (form != XStoredForm::Number && form != XStoredForm::Boolean)
            return XStoredForm::Other;
    }
    // Reached when each part is a number or a Boolean. Frustum and Ray qualify although they mix
    // floats with a Boolean, so this form does not promise that the parts have equal sizes.
    return XStoredForm::NumberCompound;
}

// Searches kAllTypes in order for an exact match with case respected, so "float32" does not find
// "Float32". An unknown or null name gives null.
const XValueType* ZefFindValueType(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const XValueType* t : kAllTypes)
        if (std::strcmp(t->GetName(), name) == 0)
            return t;
    return nullptr;
}

// Searches the same list by GUID; a GUID that belongs to no listed type gives null.
const XValueType* ZefFindValueTypeByGuid(const ZefGuid& guid)
{
    for (const XValueType* t : kAllTypes)
        if (t->GetGuid() == guid)
            return t;
    return nullptr;
}

uint32_t ZefGetValueTypeCount()
{
    // Derived from the array, so the count follows when a type is added.
    return uint32_t(sizeof kAllTypes / sizeof kAllTypes[0]);
}

// The index is a position in kAllTypes, which changes if the list is reordered; use the name or
// GUID to identify a type lastingly. An index equal to the count or above gives null.
const XValueType* ZefGetValueTypeAt(uint32_t index)
{
    return index < ZefGetValueTypeCount() ? kAllTypes[index] : nullptr;
}

// Each reference is bound to the object listed in kAllTypes, not to a copy. Code that compares
// type addresses, as XTypeConverter::Convert does, therefore gets the same answer for &XVT_Float32
// and for the result of a lookup by name.
#define ZEF_EXPORT(var) const XValueType& XVT_##var = var##_Object;
// Keep this list in step with kAllTypes: a type present only there can be looked up but has no
// XVT_ name. Serial numbers are assigned as the type objects are constructed, so conversions must
// be registered after that, since their keys are built from the serials.
ZEF_EXPORT(Void)
ZEF_EXPORT(Boolean)
ZEF_EXPORT(Int8)
ZEF_EXPORT(Uint8)
ZEF_EXPORT(Int16)
ZEF_EXPORT(Uint16)
ZEF_EXPORT(Int32)
ZEF_EXPORT(Uint32)
ZEF_EXPORT(Int64)
ZEF_EXPORT(Uint64)
ZEF_EXPORT(Float32)
ZEF_EXPORT(Float64)
ZEF_EXPORT(String)
ZEF_EXPORT(Pointer)
ZEF_EXPORT(Enum)
ZEF_EXPORT(Interface)
ZEF_EXPORT(Container)
ZEF_EXPORT(Bitfield32)
ZEF_EXPORT(Bitfield64)
ZEF_EXPORT(Color1f)
ZEF_EXPORT(Color2f)
ZEF_EXPORT(Color3f)
ZEF_EXPORT(Color4f)
ZEF_EXPORT(Color1ub)
ZEF_EXPORT(Color2ub)
ZEF_EXPORT(Color3ub)
ZEF_EXPORT(Color4ub)
ZEF_EXPORT(Color4444)
ZEF_EXPORT(Color1555)
ZEF_EXPORT(Coord1f)
ZEF_EXPORT(Coord2f)
ZEF_EXPORT(Coord3f)
ZEF_EXPORT(Coord4f)
ZEF_EXPORT(Coord1s)
ZEF_EXPORT(Coord2s)
ZEF_EXPORT(Coord3s)
ZEF_EXPORT(Coord4s)
ZEF_EXPORT(Coord1b)
ZEF_EXPORT(Coord2b)
ZEF_EXPORT(Coord3b)
ZEF_EXPORT(Coord4b)
ZEF_EXPORT(Normal2f)
ZEF_EXPORT(Normal3f)
ZEF_EXPORT(Normal4f)
ZEF_EXPORT(Normal2s)
ZEF_EXPORT(Normal3s)
ZEF_EXPORT(Normal4s)
ZEF_EXPORT(Normal2b)
ZEF_EXPORT(Normal3b)
ZEF_EXPORT(Normal4b)
ZEF_EXPORT(Vector2f)
ZEF_EXPORT(Vector3f)
ZEF_EXPORT(Vector4f)
ZEF_EXPORT(Vector2s)
ZEF_EXPORT(Vector3s)
ZEF_EXPORT(Vector4s)
ZEF_EXPORT(Vector2b)
ZEF_EXPORT(Vector3b)
ZEF_EXPORT(Vector4b)
ZEF_EXPORT(Matrix3f)
ZEF_EXPORT(Matrix43f)
ZEF_EXPORT(Matrix4f)
ZEF_EXPORT(BoundSphere)
ZEF_EXPORT(BoundBox)
ZEF_EXPORT(Frustum)
ZEF_EXPORT(Ray)
ZEF_EXPORT(Quat)
#undef ZEF_EXPORT
