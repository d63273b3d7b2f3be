/*
 * Files an action class's method rows as a static registration when the table is constructed, and
 * works out which processor features rows can ask for.
 */
#include "engine/scene/actions/XActionMethodTable.h"

#include "engine/runtime/ZefStartup.h"

XActionMethodTable::XActionMethodTable(const ZefGuid* actionGuid, const char* actionName, const char* name,
                                       const XActionMethodRow* rows)
    : ActionGuid(actionGuid), ActionName(actionName), Name(name),
      Rows(rows), Record{nullptr, kActionMethodList, actionGuid, this, nullptr, nullptr}
{
    // The record is a member and points back here through Data1, so the table must stay at this
    // address.
    ZefQueueStaticRegistration(&Record);
}

uint32_t ZefActionProcessorFeatures()
{
    // Rows name SSE as bit 0 and the processor flag 4 as bit 1.
    const uint32_t flags = ZefGetProcessorFeatures();
    uint32_t features = 0;
    if (flags & kZefCpuSse)
        features |= kActionFeatureSse;
    if (flags & kZefCpuFlag4)
        features |= kActionFeatureExtended;
    return features;
}
