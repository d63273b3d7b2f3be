/*
 * Registers the level-of-detail core and turns a fractional detail value into a child index that
 * is in range.
 */
#include "engine/scene/graph/XDetail.h"

#include "engine/runtime/described/XValueType.h"

#include <cmath>

namespace {
// Indexed by the DetailMode value, so the order must follow the enum; the null ends the list.
const char* const kDetailModeNames[] = {"kDetailModeDynamic", "kDetailModeStatic", nullptr};
}

const XEnumInfo XDetail::kDetailModeEnum = {"DetailMode", 0, kDetailModeNames};

ZEF_IMPLEMENT_CLASS(XDetail, XCore, .Schema = true)

ZefResult XDetail::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XDetail, m_Detail, "Detail", XVT_Float32), 0.0f);
    cls->Add(ZEF_FIELD_EX(XDetail, m_DetailMode, "DetailMode", XVT_Enum, 0, &kDetailModeEnum, nullptr),
             kDetailModeDynamic);
    return cls->FinishSchema();
}

bool XDetail::SelectChild(float detail, uint32_t count, uint32_t* index)
{
    if (count == 0)
        return false;
    const float last = float(count - 1);
    float chosen = std::floor(detail);
    // Clamped in floating point, so no value (NaN and infinities included) reaches the
    // integer conversion out of range.
    if (!(chosen > 0.0f))
        chosen = 0.0f;
    // With three children, 1.7 selects child 1 and 5.0 is held to child 2.
    if (chosen > last)
        chosen = last;
    *index = uint32_t(chosen);
    return true;
}
