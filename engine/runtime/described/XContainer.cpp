#include "engine/runtime/described/XContainer.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XObjectOutputStream.h"

ZEF_IMPLEMENT_CLASS(XContainer, ZefNoParent, .Schema = true)

ZEF_BEGIN_INTERFACE_MAP(XContainer)
ZEF_INTERFACE_ENTRY(XContainer, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XContainer, XContainer)
ZEF_END_INTERFACE_MAP()

namespace {
constexpr char kTag[4] = {'C', 'T', 'N', 'R'};
}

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
    stream->WriteTag(kTag, 4, "Tag");
    stream->WriteUint8(stored, "InternalFlags", stored == 0);
    stream->WriteUint8(0, "UserFlags", true);
    stream->WriteUint8(0, "DxFieldCount", true);
    // The object's own class first, the class just above XContainer last.
    for (ZefClass* c = GetClass(); c != nullptr && c != &XContainer::sClass; c = c->GetParent()) {
        XContainerClass* cc = XContainerClass::From(c);
        if (cc == nullptr)
            break;
        for (uint32_t i = 0; i < cc->GetFieldCount(); ++i) {
            const XField* f = cc->GetOwnField(i);
            if (!f->IsTransient() && !f->IsObsolete())
                f->Write(stream, this);
        }
        if (c->GetParent() == c)
            break;
    }
    return S_OK;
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
    if (ZefFailed(stream->ExpectTag(kTag, 4, "Tag"))) {
        ZefReportError("*** Could not read container ****\r\n");
        ZefReportError("The storage layout of the container has most likely been changed.\r\n");
        return E_FAIL;
    }
    uint8_t flags = GetInternalFlags();
    stream->ReadUint8(&flags, "InternalFlags");
    SetInternalFlags(uint8_t((GetInternalFlags() & ~kContainerStoredFlags) | (flags & kContainerStoredFlags)));
    uint8_t scratch = 0;
    stream->ReadUint8(&scratch, "UserFlags");
    stream->ReadUint8(&scratch, "DxFieldCount");
    // Every field is read, also after one that failed (the XML archive finds values by name, so
    // the others still read as written); the first failure is the result, so a record that was
    // not read whole never passes for one.
    ZefResult result = S_OK;
    auto readField = [&](const XField* f, uint8_t stored) {
        ZefResult r = ReadFieldOfLayout(stream, f, stored);
        if (ZefFailed(r) && ZefSucceeded(result))
            result = r;
    };
    // A finished schema knows its chain of classes: no class is looked up again per object.
    XContainerClass* own = GetContainerClass();
    if (own != nullptr && own->IsSchemaFinished()) {
        for (XContainerClass* cc : own->GetStoredChain()) {
            uint8_t stored = stream->GetStoredLayoutVersion(cc);
            for (const XField* f : cc->GetOwnFields())
                readField(f, stored);
        }
        return result;
    }
    for (ZefClass* c = GetClass(); c != nullptr && c != &XContainer::sClass; c = c->GetParent()) {
        XContainerClass* cc = XContainerClass::From(c);
        if (cc == nullptr)
            break;
        // Every field read here is declared by cc: its stored layout is looked up once.
        uint8_t stored = stream->GetStoredLayoutVersion(cc);
        for (uint32_t i = 0; i < cc->GetFieldCount(); ++i)
            readField(cc->GetOwnField(i), stored);
        if (c->GetParent() == c)
            break;
    }
    return result;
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
    for (uint32_t i = cls->GetAllFieldCount(); i-- > 0;) {
        const XField* f = cls->GetField(i);
        if (!f->IsObsolete())
            f->Copy(destination, source, f);
    }
    uint8_t flags = uint8_t((destination->GetInternalFlags() & ~kContainerStoredFlags) |
                            (source->GetInternalFlags() & kContainerStoredFlags));
    destination->SetInternalFlags(flags);
    return S_OK;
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
    CopyFields(copy, object);
    return copy;
}
