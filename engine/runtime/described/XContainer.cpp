#include "engine/runtime/described/XContainer.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainerReadPlan.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XContainer, ZefNoParent, .Schema = true)

ZEF_BEGIN_INTERFACE_MAP(XContainer)
ZEF_INTERFACE_ENTRY(XContainer, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XContainer, XContainer)
ZEF_END_INTERFACE_MAP()

namespace {
constexpr char kTag[4] = {'C', 'T', 'N', 'R'};
// The tag and the three flag bytes.
constexpr size_t kHeadBytes = 7;
} // namespace

ZefResult XContainer::Schema(XContainerClass* cls)
{
    return XContainerClass::SchemaWithoutFields(cls);
}

XContainer::~XContainer() = default;

ZefResult XContainer::Write(XObjectOutputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    uint8_t stored = GetInternalFlags() & kContainerStoredFlags;
    // Every field is written; the first failure is the answer.
    ZefResult result = stream->WriteTag(kTag, 4, "Tag");
    ZefKeepFirstFailure(result, stream->WriteUint8(stored, "InternalFlags", stored == 0));
    ZefKeepFirstFailure(result, stream->WriteUint8(0, "UserFlags", true));
    ZefKeepFirstFailure(result, stream->WriteUint8(0, "DxFieldCount", true));
    // The object's own class first, the class just above XContainer last.
    for (ZefClass* c = GetClass(); c != nullptr && c != &XContainer::sClass; c = c->GetParent()) {
        XContainerClass* cc = XContainerClass::From(c);
        if (cc == nullptr)
            break;
        for (uint32_t i = 0; i < cc->GetFieldCount(); ++i) {
            const XField* f = cc->GetOwnField(i);
            if (!f->IsTransient() && !f->IsObsolete())
                ZefKeepFirstFailure(result, f->Write(stream, this));
        }
        if (c->GetParent() == c)
            break;
    }
    return ZefFailed(result) ? result : S_OK;
}

ZefResult XContainer::ReadField(XObjectInputStream* stream, const XField* field)
{
    if (field->IsTransient())
        return S_FALSE;
    XContainerClass* cls = GetContainerClass();
    XContainerClass* declaring = cls != nullptr ? cls->FindDeclaringClass(field->GetIndex()) : nullptr;
    return ReadFieldOfLayout(stream, field, stream->GetStoredLayoutVersion(declaring));
}

// Inlined into the record loop: it runs for every field of every object read.
[[gnu::always_inline]] inline ZefResult XContainer::ReadFieldOfLayout(XObjectInputStream* stream, const XField* field,
                                                                      uint8_t stored)
{
    if (field->IsTransient())
        return S_FALSE;
    if (field->IsObsolete()) {
        // Layouts from before the field was dropped still hold its value: read it into nothing.
        if (stored < field->GetObsoleteFromVersion())
            return field->Read(stream, nullptr);
        return S_FALSE;
    }
    // Layouts from before the field existed do not hold it: it keeps its value.
    if (stored < field->GetSchemaFromVersion())
        return S_FALSE;
    return field->Read(stream, this);
}

ZefResult XContainer::Read(XObjectInputStream* stream)
{
    if (stream == nullptr)
        return E_POINTER;
    // A stream that holds values as bytes gives the tag and the three flag bytes in one read.
    const bool asBytes = stream->HoldsValuesAsBytes();
    XContainerClass* own = GetContainerClass();
    if (asBytes && own != nullptr && own->IsSchemaFinished()) {
        // Where the stream lends the record's bytes, the tag and the classes' plans take them from
        // one lent span; anything else goes the ordinary way below.
        XContainerReadPlan::Cursor cursor;
        cursor.Take(stream);
        if (cursor.Left() >= kHeadBytes && std::memcmp(cursor.At, kTag, 4) == 0) {
            const uint8_t flags = cursor.At[4];
            cursor.At += kHeadBytes;
            SetInternalFlags(uint8_t((GetInternalFlags() & ~kContainerStoredFlags) | (flags & kContainerStoredFlags)));
            ZefResult result = S_OK;
            for (XContainerClass* cc : own->GetStoredChain()) {
                uint8_t stored = stream->GetStoredLayoutVersion(cc);
                const XContainerReadPlan& plan = cc->GetReadPlan();
                if (plan.IsBuilt() && stored == plan.GetLayoutVersion()) {
                    ZefKeepFirstFailure(result, plan.Read(stream, this, &cursor));
                    continue;
                }
                cursor.Return(stream);
                for (const XField* f : cc->GetOwnFields())
                    ZefKeepFirstFailure(result, ReadFieldOfLayout(stream, f, stored));
            }
            cursor.Return(stream);
            return ZefFailed(result) ? result : S_OK;
        }
        cursor.Return(stream);
    }
    uint8_t head[kHeadBytes] = {};
    ZefResult tagged = asBytes ? stream->ReadBinary(head, sizeof head, "Tag") : stream->ExpectTag(kTag, 4, "Tag");
    if (ZefFailed(tagged) || (asBytes && std::memcmp(head, kTag, 4) != 0)) {
        ZefReportError("*** Could not read container ****\r\n");
        ZefReportError("The storage layout of the container has most likely been changed.\r\n");
        return E_FAIL;
    }
    // Every field is read, so a reader that takes a missing field in its stride (the XML
    // archive) still fills the others; a field that cannot be read makes the record fail.
    uint8_t flags = head[4];
    ZefResult result = S_OK;
    if (!asBytes) {
        flags = GetInternalFlags();
        result = stream->ReadUint8(&flags, "InternalFlags");
        uint8_t scratch = 0;
        ZefKeepFirstFailure(result, stream->ReadUint8(&scratch, "UserFlags"));
        ZefKeepFirstFailure(result, stream->ReadUint8(&scratch, "DxFieldCount"));
    }
    SetInternalFlags(uint8_t((GetInternalFlags() & ~kContainerStoredFlags) | (flags & kContainerStoredFlags)));
    // A finished schema knows its chain of classes: no class is looked up again per object.
    if (own != nullptr && own->IsSchemaFinished()) {
        // A stream that holds values as bytes takes runs of number fields as blocks (the
        // class's plan, made for records of its current layout).
        for (XContainerClass* cc : own->GetStoredChain()) {
            uint8_t stored = stream->GetStoredLayoutVersion(cc);
            const XContainerReadPlan& plan = cc->GetReadPlan();
            if (asBytes && plan.IsBuilt() && stored == plan.GetLayoutVersion()) {
                ZefKeepFirstFailure(result, plan.Read(stream, this));
                continue;
            }
            for (const XField* f : cc->GetOwnFields())
                ZefKeepFirstFailure(result, ReadFieldOfLayout(stream, f, stored));
        }
        return ZefFailed(result) ? result : S_OK;
    }
    for (ZefClass* c = GetClass(); c != nullptr && c != &XContainer::sClass; c = c->GetParent()) {
        XContainerClass* cc = XContainerClass::From(c);
        if (cc == nullptr)
            break;
        // Every field read here is declared by cc: its stored layout is looked up once.
        uint8_t stored = stream->GetStoredLayoutVersion(cc);
        for (uint32_t i = 0; i < cc->GetFieldCount(); ++i)
            ZefKeepFirstFailure(result, ReadFieldOfLayout(stream, cc->GetOwnField(i), stored));
        if (c->GetParent() == c)
            break;
    }
    return ZefFailed(result) ? result : S_OK;
}

ZefResult XContainer::CopyFields(XContainer* destination, const XContainer* source)
{
    if (destination == nullptr || source == nullptr)
        return E_POINTER;
    if (destination == source)
        return S_FALSE;
    XContainerClass* cls = destination->GetContainerClass();
    ZefClass* sourceClass = const_cast<XContainer*>(source)->GetClass();
    // The destination's fields are read from the source: it must have them all.
    if (cls == nullptr || sourceClass == nullptr || !sourceClass->IsDerivedFrom(cls)) {
        ZefReportErrorF("XContainer::CopyFields: a '%s' has not the fields of '%s'\n",
                        sourceClass != nullptr ? sourceClass->GetName() : "?", cls != nullptr ? cls->GetName() : "?");
        return E_INVALIDARG;
    }
    ZefResult result = S_OK;
    for (uint32_t i = cls->GetAllFieldCount(); i-- > 0;) {
        const XField* f = cls->GetField(i);
        if (!f->IsObsolete())
            ZefKeepFirstFailure(result, f->Copy(destination, source, f));
    }
    uint8_t flags = uint8_t((destination->GetInternalFlags() & ~kContainerStoredFlags) |
                            (source->GetInternalFlags() & kContainerStoredFlags));
    destination->SetInternalFlags(flags);
    return ZefFailed(result) ? result : S_OK;
}

XContainer* XContainer::Clone(const XContainer* object)
{
    if (object == nullptr)
        return nullptr;
    XContainerClass* cls = const_cast<XContainer*>(object)->GetContainerClass();
    if (cls == nullptr)
        return nullptr;
    ZefObjectBase* created = cls->CreateInstance();
    if (created == nullptr)
        return nullptr;
    XContainer* copy = static_cast<XContainer*>(created);
    if (ZefFailed(CopyFields(copy, object))) {
        ZefPtr<XContainer> drop(copy); // count 0: the holder's release destroys it
        return nullptr;
    }
    return copy;
}
