/*
 * Passes registrations of active objects on to whichever registry is installed, so callers need
 * not know the match rules; with none installed, registering fails and the count is 0. The
 * handles' base class counts references and calls Destroy at 0.
 */
#include "code/brantle/data/shared/ActiveObjectRegistration.h"

namespace {

ZNActiveObjectRegistry* gRegistry = nullptr;

} // namespace

ActiveObjectRegistration::ActiveObjectRegistration(const char* description, const char* sourceFile, int32_t sourceLine)
    : m_pDescription(description != nullptr ? description : ""), m_pSourceFile(sourceFile != nullptr ? sourceFile : ""),
      m_SourceLine(sourceLine)
{
}

ZefResult ActiveObjectRegistration::QueryInterface(const ZefGuid&, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return E_FAIL;
}

int ActiveObjectRegistration::AddRef()
{
    return int(++m_RefCount);
}

int ActiveObjectRegistration::Release()
{
    // Kept in a local, because Destroy frees this object and the return below must not read the
    // member.
    const uint32_t count = --m_RefCount;
    if (count == 0)
        Destroy();
    return int(count);
}

void ZNSetActiveObjectRegistry(ZNActiveObjectRegistry* registry)
{
    gRegistry = registry;
}

ZefResult ZNRegisterActiveObject(const char* description, const char* sourceFile, int32_t sourceLine,
                                 ActiveObjectHandle* holder)
{
    if (holder == nullptr)
        return E_POINTER;
    if (gRegistry == nullptr) {
        holder->Reset();
        return E_FAIL;
    }
    return gRegistry->Register(description, sourceFile, sourceLine, holder);
}

uint32_t ZNGetActiveObjectCount()
{
    return gRegistry != nullptr ? gRegistry->GetActiveCount() : 0;
}
