// The named data values of the team menus and the weapon factory, as they stand before the
// player opens them: the edit values of the team being edited ("User."), the enable flags of the
// team menus ("TM."), the selection of the game's team list, the weapon being built with its
// backup and the templates of the launch types, the factory's cost tables, the lists the team
// control service fills and the speech banks a team can choose.
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/SoundBankData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/setup/WeaponFactoryCostContainer.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "tools/databanks/DataBank.h"

#include <iterator>
#include <string>

namespace {

ZefPtr<WeaponFactoryContainer> NewFactoryPart()
{
    return ZefPtr<WeaponFactoryContainer>(
        static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
}

// A weapon of the factory: the tank gun's parts for a launched weapon, a classic bomb otherwise.
void AddFactoryWeapon(Bank& bank, const char* name, WeaponFactoryLaunchEnum launch)
{
    StoreWeaponFactory* weapon = bank.AddNew<StoreWeaponFactory>(name);
    ZefPtr<WeaponFactoryContainer> main = NewFactoryPart();
    ZefPtr<WeaponFactoryContainer> cluster = NewFactoryPart();
    main->SetProjectileLaunchType(launch);
    main->SetDetonate(kWD_Impact);
    cluster->SetType(kWT_Cluster);
    cluster->SetDetonate(kWD_Impact);
    cluster->SetProjectileLaunchType(launch);
    if (launch == kWL_Bomber)
        main->SetProjectileNumClusters(5);
    if (launch == kWL_Launched) {
        static const char* const kParts[] = {"Factory.TankGunBody", "Factory.TankGunBarrel", "Factory.TankGunButt",
                                             "Factory.TankGunSight"};
        static const char* const kLocators[] = {"TANK_body_locator", "TANK_barrel_root_locator",
                                                "TANK_butt_root_locator", "TANK_sight_root_locator"};
        XString* parts = main->m_GraphicalResourceID.Edit(4);
        XString* locators = main->m_GraphicalLocatorID.Edit(4);
        for (uint32_t i = 0; parts != nullptr && locators != nullptr && i < 4; ++i) {
            parts[i] = kParts[i];
            locators[i] = kLocators[i];
        }
        main->SetPayloadResourceId(kWP_Rocket);
        main->m_ArielFX = "ZNP_BazookaTrailPack";
    }
    weapon->m_Weapon.Set(main.Get());
    weapon->m_Cluster.Set(cluster.Get());
}

} // namespace

void FillTeamMenus(Bank& bank)
{
    FillSchemeMenus(bank);
    for (const char* name : {"User.HumanTeamName",
                             "User.TeamName",
                             "User.HumanGrib1",
                             "User.HumanGrib2",
                             "User.HumanGrib3",
                             "User.HumanGrib4",
                             "User.HumanGrib5",
                             "User.HumanGrib6",
                             "User.Flag",
                             "User.FlagName",
                             "User.Speech",
                             "User.CustomWeapon",
                             "User.CustomWeaponName",
                             "User.Hat",
                             "User.Gloves",
                             "User.Glasses",
                             "User.Tash",
                             "MCa.Team",
                             "ZND.CurrentGrave",
                             "ZND.CurrentGraveName",
                             "ZND.CurrentSpeechName",
                             "Q.PageNumber",
                             "FE.SelectedTeam",
                             "ZNFE.TeamSelectedName",
                             "Game.Start.Text",
                             "Q.NameWeapon",
                             "Q.WeaponNewName",
                             "ZNFE.WeaponFactoryType",
                             "ZND.CurrentDroppedPayload",
                             "ZNFE.MissionPage"})
        bank.Add(name, "");
    for (const char* name : {"User.Skill",
                             "User.Grave",
                             "User.SWeapon",
                             "TM.Skill",
                             "TM.Add",
                             "TM.Delete",
                             "TM.Accept",
                             "TM.Team",
                             "TM.Flag",
                             "ZNFE.CurrentTeamPage",
                             "USER.NameCheck",
                             "Q.WeaponNameCheck",
                             "Q.Perm",
                             "FE.CanGameStart",
                             "FE.CanWeAddTeam",
                             "ZNFE.TeamSelectedGribs",
                             "ZNFE.TeamSelectedHandicap",
                             "ZNFE.TeamSelectedAlliedGroup",
                             "Q.WeaponChanged",
                             "Q.Changed",
                             "ZNFE.EnableWFPageNext",
                             "ZNFE.EnableWFPagePrev",
                             "ZNFE.BarracksRoom"})
        bank.Add(name, int32_t(0));
    bank.Add("ZNFE.WFCost", 0.0f);
    // The factory Grib's mood and animation requests (it takes them and empties them).
    bank.Add("ZND.GribMood", "");
    bank.Add("ZND.GribAnim", "");
    // The words the menus show until a language bank has its own.
    bank.Add("Lang.HumanTeam", "Team");
    bank.Add("FE.RandomGribNames", "Boris,Clive,Dolores,Ermintrude,Fergus,Gertrude,Horace,Ivy,Jasper,Kipper,Lulu,"
                                   "Mortimer,Nigel,Olive,Percy,Quentin,Rosie,Sidney,Trixie,Ursula");
    bank.Add("FETXT.Page1", "Page 1");
    bank.Add("FETXT.Page2", "Page 2");
    bank.Add("FETXT.Page3", "Page 3");
    bank.Add("FE.Tip.StartGame", "Start the game");
    bank.Add("FE.Tip.Please", "Add teams of at least two sides");
    bank.Add("FETXT.Nothing", "Nothing");
    // The copy of the team being edited starts as the edit values do (empty), so that before any
    // team is loaded the editor has no unsaved changes and the barracks offers a new team.
    StoredTeamData* store = bank.AddNew<StoredTeamData>("FE.TempTeamStore");
    store->m_TeamName = "";
    store->m_Flag = "";
    store->m_Speech = "";
    store->m_CustomWeapon = "";
    const uint32_t gribs = store->m_Gribs.GetCount();
    XString* names = store->m_Gribs.Edit(gribs);
    for (uint32_t i = 0; names != nullptr && i < gribs; ++i)
        names[i] = "";
    AddFactoryWeapon(bank, "ZND.EditWeapon", kWL_Launched);
    AddFactoryWeapon(bank, "ZND.BackupWeapon", kWL_Launched);
    AddFactoryWeapon(bank, "ZND.DefaultWeapon", kWL_Launched);
    AddFactoryWeapon(bank, "ZND.DefaultAirStrike", kWL_Bomber);
    AddFactoryWeapon(bank, "ZND.DefaultThrown", kWL_Thrown);
    // Each choice costs a share of the 1.0 a weapon may cost.
    auto* airstrike = bank.AddNew<WeaponFactoryAirstrikeCostContainer>("WeaponFactoryAirstrikeCost");
    airstrike->m_BombletCost = 0.2f;
    airstrike->m_WindCost = 0.05f;
    airstrike->m_DetonateImpactCost = 0.05f;
    airstrike->m_DetonateAtRestCost = 0.1f;
    airstrike->m_PoisonCost = 0.1f;
    airstrike->m_LandDamageRadiusCost = 0.01f;
    airstrike->m_PushCostCost = 0.01f;
    airstrike->m_GribDamageCost = 0.01f;
    auto* launched = bank.AddNew<WeaponFactoryLanchedCostContainer>("WeaponFactoryLaunchedCost");
    launched->m_MaxPowerCost = 0.005f;
    launched->m_PowersUpCost = 0.05f;
    launched->m_HomingCost = 0.2f;
    launched->m_HomingAvoidLandCost = 0.1f;
    launched->m_ClustersCost = 0.1f;
    launched->m_ClusterSpreadCost = 0.005f;
    launched->m_ClusterDetonateImpactCost = 0.02f;
    launched->m_ClusterDetonateRest = 0.04f;
    launched->m_ClusterLandDamageRadiusCost = 0.005f;
    launched->m_ClusterPushCostCost = 0.005f;
    launched->m_ClusterGribDamageCost = 0.005f;
    launched->m_WindCost = 0.02f;
    launched->m_PoisonCost = 0.1f;
    launched->m_LandDamageRadiusCost = 0.01f;
    launched->m_PushCostCost = 0.01f;
    launched->m_GribDamageCost = 0.01f;
    auto* thrown = bank.AddNew<WeaponFactoryThrownCostContainer>("WeaponFactoryThrownCost");
    thrown->m_MaxPowerCost = 0.005f;
    thrown->m_ClustersCost = 0.1f;
    thrown->m_ClusterSpreadCost = 0.005f;
    thrown->m_ClusterDetonateImpactCost = 0.02f;
    thrown->m_ClusterDetonateRest = 0.04f;
    thrown->m_ClusterLandDamageRadiusCost = 0.005f;
    thrown->m_ClusterPushCostCost = 0.005f;
    thrown->m_ClusterGribDamageCost = 0.005f;
    thrown->m_WindCost = 0.02f;
    thrown->m_DetonateImpactCost = 0.05f;
    thrown->m_DetonateUserCost = 0.1f;
    thrown->m_DetonateAtRestCost = 0.05f;
    thrown->m_FuseAdjustableCost = 0.05f;
    thrown->m_PoisonCost = 0.1f;
    thrown->m_LandDamageRadiusCost = 0.01f;
    thrown->m_PushCostCost = 0.01f;
    thrown->m_GribDamageCost = 0.01f;
    for (const char* list : {"ZNFE.WeaponFactory1List", "ZNFEP.WeaponList", "ZNFEP.OutfitList"})
        bank.AddNew<ZNFE_ListBoxContents>(list);
    // The lists the team tables fill: the set-up's team page, its join and settings pop-ups and
    // the barracks' pickers; the pickers' title.
    for (const char* list : {"ZNFE.CreateAGameList", "ZNFEP.SelectTeamList", "ZNFEP.TeamSettingsList",
                             "ZNNETP.TeamSettingsList", "ZNFEP.TeamList"})
        bank.AddNew<ZNFE_ListBoxContents>(list);
    bank.Add("ZND.SelectTeamTitle", "");
    // A ticker set up for invitations shows the pending one (none until online play offers it).
    bank.Add("ZND.InviteIcon", "");
    bank.Add("ZND.InviteText", "");
    auto* speech = bank.AddNew<SoundBankColective>("FE.SoundBankStore");
    for (const char* name :
         {"voclassi", "vofrench", "vogerman", "voitalia", "vospanis", "voscot", "vodisco", "vocowbo", "voastro"}) {
        ZefPtr<SoundBankData> entry(static_cast<SoundBankData*>(SoundBankData::sClass.CreateInstance()));
        entry->m_RealName = name;
        entry->m_NameID = (std::string("FETXT.Speech.") + name).c_str();
        (void)speech->m_SoundBanks.Append(entry.Get()); // a bank short of an entry offers fewer voices
    }
}

// The flags a team can fly: the languages' own (a new team takes its language's), the computer
// teams' and the set-ups' own, and a few more. Each names its picture ("<name>.tga") and its
// display text "FETXT.Flag.<name>".
const char* const kTeamFlags[] = {"Afro",    "UK",       "USA",        "Czech",    "France",
                                  "Germany", "Italy",    "Japan",      "Poland",   "RussianFederation",
                                  "Spain",   "Slovakia", "NorthKorea", "Chinese",  "Terminator",
                                  "OldGrib", "Crown",    "Police",     "Innocent", "Cool",
                                  "Axe"};

void FillTeamFlags(Bank& bank)
{
    for (const char* flag : kTeamFlags) {
        FlagDataContainer* record = bank.AddNew<FlagDataContainer>(std::string("Flag.") + flag);
        record->m_TargaName = flag;
        record->m_TextResource = (std::string("FETXT.Flag.") + flag).c_str();
    }
}

void FillTeamFlagTexts(Bank& bank)
{
    static const char* const kNames[std::size(kTeamFlags)] = {
        "Afro",  "Britain",  "United States", "Czech Republic", "France",   "Germany", "Italy",
        "Japan", "Poland",   "Russia",        "Spain",          "Slovakia", "Korea",   "China",
        "Robot", "Old Grib", "Crown",         "Police",         "Innocent", "Cool",    "Axe"};
    for (size_t i = 0; i < std::size(kTeamFlags); ++i)
        bank.Add(std::string("FETXT.Flag.") + kTeamFlags[i], kNames[i]);
}
