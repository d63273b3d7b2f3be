/*
 * Forwards the set-ups' team calls to TeamControlService and answers that service's question about
 * allied teams. Installing hands out pointers to one static object and one function, so nothing is
 * allocated and removal only clears pointers.
 */
#include "code/brantle/flow/TeamControlAdapter.h"

#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/ZNTeamControlSeam.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"

namespace {

class TeamControlAdapter final : public ZNTeamControl
{
public:
    bool IsServiceRunning() const override { return TeamControlService::GetInstance() != nullptr; }
    void CheckGameStart(const char* gameMode) override
    {
        if (TeamControlService* service = TeamControlService::GetInstance())
            service->CheckGameStart(gameMode);
    }
    void GenerateRandomGribName(uint32_t grib) override { TeamControlService::GenerateRandomGribName(grib); }
    void LoadWeaponInto(const char* weaponName, GameInitData* init, uint32_t slot) override
    {
        // Slots count from 1 here but from 0 in GameInitData, so slot 1 is index 0.
        if (init == nullptr || slot < 1 || slot > GameInitData::kTeamSlots)
            return;
        // The slot gets a record of its own: another slot, or a stored team, may still refer to
        // the one it holds.
        ZefPtr<StoreWeaponFactory> weapon = TeamValues::NewRecord<StoreWeaponFactory>();
        if (weapon == nullptr)
            return;
        // The old fields are copied before the load, so that the named weapon is written over them
        // and not the reverse.
        if (const StoreWeaponFactory* old = init->GetTeamCustomWeapon(slot - 1))
            (void)XContainer::CopyFields(weapon.Get(), old); // a failed copy leaves the new record's defaults
        TeamControlService::LoadWeaponInto(weaponName, weapon.Get());
        init->SetTeamCustomWeapon(slot - 1, weapon.Get());
    }
};

TeamControlAdapter s_TeamControlAdapter;

bool TeamControlAdapterAllowsAllies()
{
    return GameTypeAllows("Allies");
}

} // namespace

void ZNInstallTeamControlAdapter()
{
    ZNSetTeamControl(&s_TeamControlAdapter);
    TeamControlService::SetAlliesQuery(&TeamControlAdapterAllowsAllies);
}

void ZNRemoveTeamControlAdapter()
{
    // Each pointer is checked separately, so if one has been replaced the other is still removed.
    if (ZNGetTeamControl() == &s_TeamControlAdapter)
        ZNSetTeamControl(nullptr);
    if (TeamControlService::GetAlliesQuery() == &TeamControlAdapterAllowsAllies)
        TeamControlService::SetAlliesQuery(nullptr);
}
