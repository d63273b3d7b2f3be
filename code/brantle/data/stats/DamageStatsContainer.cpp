/*
 * Appends damage events to three parallel arrays and checks those arrays when a record is read.
 * AddDamageRecord adds one element to each array through Append, so an index means the same event
 * in all three. Read passes CheckDamage to the shared record reader.
 */
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/StatisticsSwitch.h"

ZN_IMPLEMENT_RECORD(DamageStatsContainer, XContainer, ZN_DAMAGE_STATS_CONTAINER_FIELDS)

namespace {

ZefResult Append(MFieldArray<uint32_t>& list, uint32_t value)
{
    uint32_t count = list.GetCount();
    // Asks for one element more, then writes at the old count: with 3 entries, Edit(4) and
    // values[3].
    uint32_t* values = list.Edit(count + 1);
    if (values == nullptr)
        return E_FAIL;
    values[count] = value;
    return S_OK;
}

// Returns the name of what is wrong, or null when the record is acceptable.
const char* CheckDamage(const XContainer* record)
{
    const auto* damage = static_cast<const DamageStatsContainer*>(record);
    uint32_t count = damage->m_RecipientTasks.GetCount();
    // Compared before the loop, which indexes WeaponNames by the number of recipients.
    if (damage->m_SenderTasks.GetCount() != count || damage->m_WeaponNames.GetCount() != count)
        return "RecipientTasks, SenderTasks and WeaponNames lengths";
    // kWeaponTerminal itself is refused; only smaller ids pass.
    for (uint32_t i = 0; i < count; ++i)
        if (damage->m_WeaponNames[i] >= kWeaponTerminal)
            return "WeaponNames";
    return nullptr;
}

} // namespace

ZefResult DamageStatsContainer::AddDamageRecord(uint32_t recipientTask, uint32_t senderTask, uint32_t weaponId)
{
    if (!ZNStatisticsEnabled())
        return S_FALSE;
    uint32_t count = m_RecipientTasks.GetCount();
    if (m_SenderTasks.GetCount() != count || m_WeaponNames.GetCount() != count)
        return E_FAIL; // keep the lists parallel
    if (ZefFailed(Append(m_RecipientTasks, recipientTask)) || ZefFailed(Append(m_SenderTasks, senderTask)) ||
        ZefFailed(Append(m_WeaponNames, weaponId)))
        return E_FAIL;
    return S_OK;
}

ZefResult DamageStatsContainer::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &CheckDamage);
}
