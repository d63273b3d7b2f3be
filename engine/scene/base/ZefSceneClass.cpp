/*
 * Supplies version metadata for scene class fields and a type check for reference arrays.
 */
#include "engine/scene/base/ZefSceneClass.h"

#include "engine/runtime/base/ZefReportError.h"

namespace {
// The pair of nulls ends the list, which carries no count.
const XFieldVersionEntry kVersion2[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
const XFieldVersionEntry kVersion3[] = {{"3", "FromVersion"}, {nullptr, nullptr}};
} // namespace

const XFieldMetadata XSceneMetadata::kFromVersion2[] = {{"Schema", kVersion2}, {nullptr, nullptr}};
const XFieldMetadata XSceneMetadata::kFromVersion3[] = {{"Schema", kVersion3}, {nullptr, nullptr}};

// Replaces each element not derived from cls with null and reports it by field name. Null elements
// are allowed, and the array keeps its length, so other indices stay valid.
ZefResult ZefCheckReferenceArray(MFieldSlot& array, const ZefClass& cls, const char* fieldName)
{
    ZefResult result = S_OK;
    const uint32_t count = array.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        ZefObjectBase* element = reinterpret_cast<ZefObjectBase* const*>(array.GetBlock()->Elements())[i];
        if (element == nullptr)
            continue;
        ZefClass* elementClass = element->GetClass();
        if (elementClass != nullptr && elementClass->IsDerivedFrom(&cls))
            continue;
        ZefReportErrorF("Field '%s' refuses an object of class '%s'\n", fieldName,
                        elementClass != nullptr ? elementClass->GetName() : "?");
        // The index is within the array it checks.
        (void)MField::SetRef(array.GetSlot(), i, nullptr);
        // The scan goes on after a refusal, so one call clears every wrong element.
        result = E_NOINTERFACE;
    }
    return result;
}
