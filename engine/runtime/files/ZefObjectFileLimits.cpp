/*
 * Charges each request against an object count and a byte total, changing both only when both
 * limits allow it.
 */
#include "engine/runtime/files/ZefObjectFileLimits.h"

#include "engine/runtime/object/ZefClass.h"

bool ZefObjectFileBudget::Take(const ZefClass* cls, uint64_t count)
{
    const ZefClassInfo* info = cls != nullptr ? cls->GetClassInfo() : nullptr;
    // Every object costs at least its base, whatever its class says.
    uint64_t each =
        info != nullptr && info->InstanceSize > sizeof(ZefObjectBase) ? info->InstanceSize : sizeof(ZefObjectBase);
    if (count > kZefMaxObjectsPerFile - m_Objects)
        return false;
    // Dividing keeps count * each from overflowing: with nothing taken and 1,024-byte instances,
    // 65,536 pass and 65,537 do not.
    if (count > (kZefMaxObjectBytesPerFile - m_Bytes) / each)
        return false;
    m_Objects += count;
    m_Bytes += count * each;
    return true;
}
