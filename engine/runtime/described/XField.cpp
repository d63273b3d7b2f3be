/*
 * Reads, writes, copies, compares and converts one value inside a container object, found by
 * adding the field's byte offset to the object's address. The value type does the encoding and
 * parsing, while this code decides where the bytes go and what strings, counted references and
 * plain bytes each need. The constructor settles enumerator names and version limits, and the
 * defaults are set afterwards. An obsolete field has no storage, so each operation tests for that
 * before it touches the object; a read still consumes the stored value.
 */
#include "engine/runtime/described/XField.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/text/XString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Toward zero into 64 bits; values no 64-bit integer holds give 0 in the low bits.
int64_t TruncateFloat(float f)
{
    // The bounds differ because -2^63 fits in an int64_t and 2^63 does not. The test must come
    // before the cast, which is undefined for NaN, infinities and values out of range.
    if (!std::isfinite(f) || f >= 9223372036854775808.0f || f < -9223372036854775808.0f)
        return INT64_MIN;
    return int64_t(f);
}

// Keeps the low bytes of v, so values wrap rather than clamp: 300 stored in one byte becomes 44,
// and -1 becomes 255.
void StoreInteger(uint8_t* value, uint32_t size, int64_t v)
{
    switch (size) {
    case 1:
        *value = uint8_t(v);
        break;
    case 2:
        *reinterpret_cast<uint16_t*>(value) = uint16_t(v);
        break;
    case 4:
        *reinterpret_cast<uint32_t*>(value) = uint32_t(v);
        break;
    case 8:
        *reinterpret_cast<uint64_t*>(value) = uint64_t(v);
        break;
    // Any other size leaves the value untouched.
    default:
        break;
    }
}

bool IsStringType(const XValueType* type)
{
    return type->GetCode() == kVT_String;
}
bool IsReferenceType(const XValueType* type)
{
    return type->GetCode() == kVT_Container || type->GetCode() == kVT_Interface;
}

} // namespace

XField::XField(const XFieldDescriptor& d, XFieldKind kind, uint32_t componentMask)
    : m_name(d.Name), m_type(d.Type), m_extra(d.Extra), m_metadata(d.Metadata), m_offset(d.GetOffset()),
      m_flags(d.GetFlags()), m_mask(componentMask), m_kind(kind)
{
    // m_extra is untyped and points to an XEnumInfo only for enum types; reference fields keep an
    // XContainerRefInfo there, so the type code must be tested before the cast.
    if (m_type != nullptr && m_type->GetCode() == kVT_Enum && m_extra != nullptr)
        m_enumNames = static_cast<const XEnumInfo*>(m_extra)->Names;
    // Versions are bytes kept in 16-bit members, so -1 for "none" stays distinct from version 255.
    uint8_t from = 0;
    if (GetFromVersion("Schema", &from))
        m_schemaFrom = from;
    if (GetFromVersion("Obsolete", &from))
        m_obsoleteFrom = from;
}

XField::~XField() = default;

uint8_t* XField::ValueAt(XContainer* object) const
{
    return reinterpret_cast<uint8_t*>(object) + m_offset;
}
const uint8_t* XField::ValueAt(const XContainer* object) const
{
    return reinterpret_cast<const uint8_t*>(object) + m_offset;
}

const void* XField::FindMetadata(const char* name) const
{
    if (m_metadata == nullptr || name == nullptr)
        return nullptr;
    // The table ends at a null name, and the first entry with a matching name wins.
    for (const XFieldMetadata* m = m_metadata; m->Name != nullptr; ++m)
        if (std::strcmp(m->Name, name) == 0)
            return m->Value;
    return nullptr;
}

bool XField::GetFromVersion(const char* entryName, uint8_t* version) const
{
    // The cast holds only for entries whose value is a version table, so entryName must be
    // "Schema" or "Obsolete".
    const XFieldVersionEntry* e = static_cast<const XFieldVersionEntry*>(FindMetadata(entryName));
    if (e == nullptr)
        return false;
    for (; e->Value != nullptr; ++e) {
        if (e->Key != nullptr && std::strcmp(e->Key, "FromVersion") == 0) {
            // A null version pointer just asks whether the entry exists. The text is parsed as
            // decimal, and text that is no number gives 0.
            if (version != nullptr)
                *version = uint8_t(std::strtoul(e->Value, nullptr, 10));
            return true;
        }
    }
    return false;
}

// The pointer must lead to an XString for a string field, and otherwise to as many bytes as are
// copied below.
void XField::SetDefault(const void* value)
{
    if (value == nullptr)
        return;
    if (IsStringType(m_type)) {
        m_defaultText = *static_cast<const XString*>(value);
        return;
    }
    if (IsReferenceType(m_type) || IsArray())
        return; // references and arrays default to empty
    uint32_t size = m_type->GetSize();
    std::memcpy(m_default, value, size <= sizeof m_default ? size : sizeof m_default);
}

void XField::SetDefaultText(const char* text)
{
    m_defaultText = text != nullptr ? text : "";
}

// A field without a readable value, through a null object or because it is obsolete, is never
// reported as default.
bool XField::IsDefault(const XContainer* object) const
{
    if (object == nullptr || IsObsolete())
        return false;
    const uint8_t* value = ValueAt(object);
    if (IsStringType(m_type))
        return std::strcmp(reinterpret_cast<const XString*>(value)->GetText(), m_defaultText.GetText()) == 0;
    if (IsReferenceType(m_type))
        return *reinterpret_cast<void* const*>(value) == nullptr;
    // Compares bits, not numbers: a float holding -0.0 differs from a default of 0.0.
    return std::memcmp(value, m_default, m_type->GetSize()) == 0;
}

ZefResult XField::Copy(XContainer* destination, const XContainer* source, const XField* sourceField) const
{
    if (destination == nullptr || source == nullptr)
        return E_POINTER;
    if (IsObsolete())
        return S_FALSE;
    // The source may keep the value at another offset, described by its own field. How to copy is
    // still chosen by this field's type, so both fields must hold the same type.
    const XField* from = sourceField != nullptr ? sourceField : this;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source) + from->m_offset;
    uint8_t* dst = ValueAt(destination);
    // Strings and references own something beyond their bytes, so they go through their own
    // assignment; only the rest may be copied raw.
    if (IsStringType(m_type))
        *reinterpret_cast<XString*>(dst) = *reinterpret_cast<const XString*>(src);
    else if (IsReferenceType(m_type))
        ZefAssignRef(reinterpret_cast<XUnknown**>(reinterpret_cast<ZefObjectBase**>(dst)),
                     *reinterpret_cast<ZefObjectBase* const*>(src));
    else
        std::memmove(dst, src, m_type->GetSize());
    return S_OK;
}

bool XField::Equals(const XContainer* a, const XContainer* b) const
{
    if (a == nullptr || b == nullptr || IsObsolete())
        return false;
    if (IsStringType(m_type))
        return std::strcmp(reinterpret_cast<const XString*>(ValueAt(a))->GetText(),
                           reinterpret_cast<const XString*>(ValueAt(b))->GetText()) == 0;
    // References compare by address here: two distinct objects with equal contents are not equal.
    return std::memcmp(ValueAt(a), ValueAt(b), m_type->GetSize()) == 0;
}

// Scalars take floats[0] and ignore the mask. Compounds read floats[i] for each selected
// component, so the array must reach the highest selected index.
ZefResult XField::SetFromFloats(XContainer* object, uint32_t componentMask, const float* floats) const
{
    if (object == nullptr || floats == nullptr)
        return E_POINTER;
    if (IsObsolete())
        return S_FALSE;
    uint8_t* value = ValueAt(object);
    switch (m_kind) {
    // NaN fails the comparison and gives false.
    case XFieldKind::Boolean:
        *value = floats[0] >= 0.5f ? 1 : 0;
        return S_OK;
    case XFieldKind::Integer:
    case XFieldKind::Enum:
        // 2.9 becomes 2 and -2.9 becomes -2. An enum is not checked against its names here; ToText
        // reports a number that has none.
        StoreInteger(value, m_type->GetSize(), TruncateFloat(floats[0]));
        return S_OK;
    case XFieldKind::Float32:
        std::memcpy(value, floats, sizeof(float));
        return S_OK;
    case XFieldKind::FloatCompound: {
        // Components whose mask bit is clear keep their value.
        float* components = reinterpret_cast<float*>(value);
        uint32_t n = m_type->GetSize() / sizeof(float);
        // Floats are matched by position, not packed: mask 5 sets components 0 and 2 from
        // floats[0] and floats[2].
        for (uint32_t i = 0; i < n; ++i)
            if (componentMask & (1u << i))
                components[i] = floats[i];
        return S_OK;
    }
    case XFieldKind::ByteCompound: {
        uint32_t n = m_type->GetSize();
        // Bytes wrap as well: 255.9 gives 255, but 256.0 gives 0.
        for (uint32_t i = 0; i < n; ++i)
            if (componentMask & (1u << i))
                value[i] = uint8_t(TruncateFloat(floats[i]));
        return S_OK;
    }
    default:
        return E_NOTIMPL;
    }
}

ZefResult XField::ToText(XTextStream* stream, const XContainer* object) const
{
    if (stream == nullptr)
        return E_POINTER;
    if (m_kind == XFieldKind::Enum) {
        // Without a readable value, an enum shows its default instead of the "N/A" text other
        // kinds get.
        uint32_t v = 0;
        if (object != nullptr && !IsObsolete())
            std::memcpy(&v, ValueAt(object), sizeof v);
        else
            std::memcpy(&v, m_default, sizeof v);
        const char* const* names = GetEnumNames();
        // v is unsigned, so a stored -1 is also caught by this one test and prints as "Invalid
        // (-1)". Valid names are printed from past the prefix that the enumerators share.
        if (v >= ZefEnumNameCount(names)) {
            (void)stream->Printf("Invalid (%d)", int32_t(v));
            return S_OK;
        }
        *stream << (names[v] + ZefEnumCommonPrefix(names));
        return S_OK;
    }
    if (object == nullptr || IsObsolete()) {
        *stream << "N/A (temporarily disabled)";
        return S_OK;
    }
    if (m_type->IsPrimitive())
        return m_type->Print(stream, ValueAt(object), GetEnumNames());
    // Types that are not primitive are built in a temporary string first, so a failed conversion
    // puts nothing in the stream.
    XString text;
    ZefResult r = m_type->ToString(&text, ValueAt(object), 0, 0);
    if (ZefFailed(r))
        return r;
    *stream << text.GetText();
    return S_OK;
}

ZefResult XField::Write(XObjectOutputStream* stream, const XContainer* object) const
{
    if (stream == nullptr || object == nullptr)
        return E_POINTER;
    if (IsObsolete())
        return S_FALSE;
    return m_type->Write(stream, ValueAt(object), m_name, 1, GetEnumNames());
}

// Call this only for reference fields, since m_extra is read as an XContainerRefInfo. A null
// object is accepted, and a class name that cannot be found refuses every other object.
bool XField::AcceptsReference(const XContainer* object) const
{
    const XContainerRefInfo* info = static_cast<const XContainerRefInfo*>(m_extra);
    if (object == nullptr || info == nullptr || info->ClassName == nullptr)
        return true;
    ZefClass* cls = const_cast<XContainer*>(object)->GetClass();
    const XContainerClass* wanted = XContainerClass::FindByName(info->ClassName);
    if (wanted != nullptr && cls != nullptr && cls->IsDerivedFrom(wanted))
        return true;
    ZefReportErrorF("Field '%s' refuses an object of class '%s'\n", m_name, cls != nullptr ? cls->GetName() : "?");
    return false;
}

namespace {

// A stored reference names any object of the file: it must be of the class the field holds.
// Out of line, so the read of every other field passes straight on to its value type.
[[gnu::noinline]] ZefResult ReadContainerField(const XField* field, XObjectInputStream* stream, void* value)
{
    // Reads into a local, so the field keeps its old object if the read fails or the class is
    // refused.
    XContainer* read = nullptr;
    ZefResult r = field->GetValueType()->Read(stream, &read, field->GetName(), 1, nullptr);
    if (ZefFailed(r))
        return r;
    if (!field->AcceptsReference(read)) {
        // Gives back the reference the read took. The pointer cannot be null here, because null is
        // accepted above.
        read->Release();
        return E_NOINTERFACE;
    }
    // The slot gets the new object before the old one is released, so it never points to an object
    // already let go. If both are the same object, the read's own reference keeps it alive.
    XContainer* old = *reinterpret_cast<XContainer**>(value);
    *reinterpret_cast<XContainer**>(value) = read; // carries the reference the read took
    if (old != nullptr)
        old->Release();
    return S_OK;
}

} // namespace

ZefResult XField::Read(XObjectInputStream* stream, XContainer* object) const
{
    if (stream == nullptr)
        return E_POINTER;
    // With nowhere to store, the value is still read, because the next field starts after it in
    // the stream.
    void* value = object != nullptr && !IsObsolete() ? ValueAt(object) : nullptr;
    if (m_kind != XFieldKind::ContainerRef || value == nullptr)
        return m_type->Read(stream, value, m_name, 1, GetEnumNames());
    return ReadContainerField(this, stream, value);
}

const void* XField::GetConstPointer(const XContainer* object, uint32_t* count) const
{
    if (count != nullptr)
        *count = object != nullptr && !IsObsolete() ? 1 : 0;
    if (object == nullptr || IsObsolete())
        return nullptr;
    return ValueAt(object);
}

// The requested count and flags are ignored, as a single value cannot be resized; oldCount becomes
// 1, or 0 when there is no value.
void* XField::GetPointer(XContainer* object, uint32_t, uint32_t, uint32_t* oldCount) const
{
    if (oldCount != nullptr)
        *oldCount = object != nullptr && !IsObsolete() ? 1 : 0;
    if (object == nullptr || IsObsolete())
        return nullptr;
    return ValueAt(object);
}

ZefResult XField::SetFromText(XContainer* object, const char* text) const
{
    if (object == nullptr || text == nullptr)
        return E_POINTER;
    if (IsObsolete() || !m_type->IsPrimitive())
        return E_NOTIMPL;
    // A string is parsed into a real XString, since the raw scratch bytes below cannot stand for
    // one.
    if (IsStringType(m_type)) {
        XString parsed;
        ZefResult r = m_type->FromString(&parsed, text, nullptr);
        if (ZefSucceeded(r))
            *reinterpret_cast<XString*>(ValueAt(object)) = parsed;
        return r;
    }
    alignas(16) uint8_t scratch[16] = {};
    uint32_t size = m_type->GetSize();
    if (size > sizeof scratch)
        return E_NOTIMPL;
    // Parsing works on a copy, so a failure leaves the field unchanged. Starting from the current
    // value keeps any bytes the parser does not write.
    std::memcpy(scratch, ValueAt(object), size);
    ZefResult r = m_type->FromString(scratch, text, GetEnumNames());
    if (ZefSucceeded(r))
        std::memcpy(ValueAt(object), scratch, size);
    return r;
}
