/*
 * Sets a field's default text from a string; null fields are skipped.
 */
#include "engine/scene/ZefSetNameProperty.h"

#include "engine/runtime/XField.h"

void ZefSetNameProperty(XField* field, const XString& text)
{
    if (field != nullptr)
        field->SetDefaultText(text.GetText());
}
