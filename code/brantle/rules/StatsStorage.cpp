/*
 * Binds a storage entity to the data value of a given name, and drops name and value on clean-up
 * before the base class sees the message.
 */
#include "code/brantle/rules/StatsStorage.h"

#include "code/brantle/data/access/ZNDataValues.h"

ZEF_IMPLEMENT_CLASS(StatsStorage, Entity)

ZefResult StatsStorage::SetName(const char* name)
{
    const char* storageName = name != nullptr ? name : "";
    m_Name = storageName;
    // Cleared first, so a failed lookup does not keep the former name's value.
    m_Value = nullptr;
    return ZNGetDataResource(storageName, &m_Value);
}

ZefResult StatsStorage::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise)
        return ZefFailed(Entity::HandleMessage(message)) ? E_FAIL : S_OK;
    if (message->GetId() == kMsgCleanUp) {
        m_Name = "";
        m_Value = nullptr;
    }
    return Entity::HandleMessage(message);
}
