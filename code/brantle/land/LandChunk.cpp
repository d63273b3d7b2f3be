/*
 * Registers LandChunk with the class system and describes its base voxel coordinates as unsigned
 * 8-bit fields, added before the schema is finished.
 */
#include "code/brantle/land/LandChunk.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(LandChunk, XInteriorNode, .Schema = true)

ZefResult LandChunk::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(LandChunk, m_BaseX, "BaseX", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandChunk, m_BaseY, "BaseY", XVT_Uint8), 0);
    cls->Add(ZEF_FIELD(LandChunk, m_BaseZ, "BaseZ", XVT_Uint8), 0);
    return cls->FinishSchema();
}
