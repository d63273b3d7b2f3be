/*
 * Loads a stored land frame through the base class, then checks the class of its decorations. A
 * failed base read is returned unchanged.
 */
#include "code/brantle/land/LandFrameStore.h"

#include "engine/scene/base/ZefSceneClass.h"

ZN_IMPLEMENT_RECORD(LandFrameStore, XInteriorNode, ZN_LAND_FRAME_STORE_FIELDS)

ZefResult LandFrameStore::Read(XObjectInputStream* stream)
{
    ZefResult result = XInteriorNode::Read(stream);
    if (ZefSucceeded(result) && ZefFailed(ZefCheckReferenceArray(m_Details, DetailEntityStore::sClass, "Details")))
        result = E_NOINTERFACE;
    return result;
}
