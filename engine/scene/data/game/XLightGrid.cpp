/*
 * Describes a box divided into cells and checks after loading that the values cover the grid. Read
 * runs the base read, then CheckCounts, and on refusal clears the sizes that the check relies on.
 */
#include "engine/scene/data/game/XLightGrid.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XLightGrid, XContainer, .Schema = true)

ZefResult XLightGrid::Schema(XContainerClass* cls)
{
    {
        // Static because its address is handed to SetDefault; the braces let the next block use
        // the same name again.
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XLightGrid, m_Min, "Min", XVT_Coord3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XLightGrid, m_Max, "Max", XVT_Coord3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    cls->Add(ZEF_FIELD_EX(XLightGrid, m_XSize, "XSize", XVT_Uint32, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XLightGrid, m_YSize, "YSize", XVT_Uint32, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XLightGrid, m_ZSize, "ZSize", XVT_Uint32, 0, nullptr, nullptr), 0);
    cls->AddMField(XFieldDescriptor{"Data", ZefFieldWord(ZEF_FIELD_OFFSET(XLightGrid, m_Data), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}

ZefResult XLightGrid::CheckCounts() const
{
    // A grid of 4 x 3 x 2 needs 24 values: 23 are refused, while 24 or more pass. A size of 0
    // makes the product 0, so an empty grid passes.
    if (uint64_t(m_XSize) * m_YSize * m_ZSize > m_Data.GetCount())
        return ZefReportBadSet(this, "Data holds fewer values than the grid has cells");
    return S_OK;
}

ZefResult XLightGrid::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    result = CheckCounts();
    if (ZefFailed(result)) {
        // Data keeps its contents; with zero sizes no cell refers to them.
        m_XSize = m_YSize = m_ZSize = 0;
    }
    return result;
}
