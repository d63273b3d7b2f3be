/*
 * Overrides the writing operations of a field so that each runs the base write first and passes
 * its result through Marked, which calls the mark function on success.
 */
#include "engine/scene/base/XMarkingField.h"

#include "engine/runtime/described/XContainer.h"
#include "engine/scene/base/ZefSceneClass.h"

// A null mark function is accepted; the field then behaves like a plain one.
XMarkingField::XMarkingField(const XFieldDescriptor& descriptor, XFieldKind kind, uint32_t componentMask, MarkFunc mark)
    : XField(descriptor, kind, componentMask), m_mark(mark)
{
}

ZefResult XMarkingField::Marked(XContainer* object, ZefResult result) const
{
    // Only a value that was stored marks the object; a refused write leaves it as it was.
    if (object != nullptr && m_mark != nullptr && ZefSucceeded(result))
        m_mark(object);
    // The base result passes through unchanged, so callers see the same failures as with an
    // unmarked field.
    return result;
}

// Only the destination is marked, since the source is just read.
ZefResult XMarkingField::Copy(XContainer* destination, const XContainer* source, const XField* sourceField) const
{
    return Marked(destination, XField::Copy(destination, source, sourceField));
}

ZefResult XMarkingField::SetFromFloats(XContainer* object, uint32_t componentMask, const float* floats) const
{
    return Marked(object, XField::SetFromFloats(object, componentMask, floats));
}

ZefResult XMarkingField::Read(XObjectInputStream* stream, XContainer* object) const
{
    return Marked(object, XField::Read(stream, object));
}

ZefResult XMarkingField::SetFromText(XContainer* object, const char* text) const
{
    return Marked(object, XField::SetFromText(object, text));
}

// Gives ZefMarkModified the signature that MarkFunc requires.
void ZefMarkContainerModified(XContainer* object)
{
    ZefMarkModified(object);
}
