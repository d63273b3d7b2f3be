/*
 * Stores a text as the field's default; a null field is ignored.
 */
#include "engine/scene/base/ZefSetNameProperty.h"

#include "engine/runtime/described/XField.h"

void ZefSetNameProperty(XField* field, const XString& text)
{
    if (field != nullptr)
        field->SetDefaultText(text.GetText());
}
