#pragma once
// XMarkingField: a field whose writes through the field interface (copies, component writes
// of animation, text from scripts, reads from files) run a mark function on the object after
// the value is stored, the way the class's own setters do. Transforms use it so that a source
// field changed by any writer brings the matrix up to date at the next traversal.
//
//   cls->AddField(new XMarkingField(ZEF_FIELD(XFoo, m_Size, "Size", XVT_Vector3f),
//                                   XFieldKind::FloatCompound, 0x7, &ZefMarkContainerModified));
#include "engine/runtime/described/XField.h"

class XContainer;

class XMarkingField final : public XField
{
public:
    using MarkFunc = void (*)(XContainer* object);

    XMarkingField(const XFieldDescriptor& descriptor, XFieldKind kind, uint32_t componentMask, MarkFunc mark);

    ZefResult Copy(XContainer* destination, const XContainer* source, const XField* sourceField) const override;
    ZefResult SetFromFloats(XContainer* object, uint32_t componentMask, const float* floats) const override;
    ZefResult Read(XObjectInputStream* stream, XContainer* object) const override;
    ZefResult SetFromText(XContainer* object, const char* text) const override;

private:
    ZefResult Marked(XContainer* object, ZefResult result) const;

    MarkFunc m_mark;
};

// Sets the modified mark of a container (the mark function of transform source fields).
void ZefMarkContainerModified(XContainer* object);
