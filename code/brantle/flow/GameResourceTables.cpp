#include "code/brantle/flow/GameResourceTables.h"

#include "code/brantle/flow/TransitionService.h"
#include "code/brantle/land/HeightmapGraphicEntity.h"
#include "code/brantle/land/LandPieces.h"
#include "code/brantle/land/generators/RandomLandPreviewGraphicEntity.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/resources/descriptors/XNullDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <array>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Section 0 is the loading screen's, 46 what stays for the whole run, 47 the match's objects.
constexpr SectionId kSectionLoading = 0;
constexpr SectionId kSectionPermanent = 46;
constexpr SectionId kSectionObjects = 47;
constexpr SectionId kSectionDemoSplash = 447;
constexpr uint16_t kLit = XMeshResource::kFlagLit;

// The Grib, its shadow and what it holds and wears; a match loads them with or without a display,
// so that the clip lengths the logic times by are the same everywhere.
const ZefMeshFileResourceRow kMeshes[] = {
    {"TransitionMesh", kSectionPermanent, 59, "Transitions.zef", 0, &TransitionService::OnMeshLoaded},
// The game's simple models (the Grib "KQ.Grib", weapons, payloads, world objects), one row per
// model of the manifest that makes them.
#include "GameModelRows.inc"
};

const ZefBitmapResourceRow kBitmaps[] = {
    {"Intro.Loading", kSectionLoading, 61, "Loading.tga", 1, 1, kBitmapFrameCounts},
    {"Intro.Loading3D", kSectionLoading, 61, "Loading3D.tga", 4, 1, kBitmapFrameCounts},
    // The super bomber's bomb counter on the screen.
    {"HUD.SASBomb", kSectionObjects, 34, "HUD_SASBomb.tga", 1, 1, kBitmapFrameCounts},
    // The chat's new-message telephone, two frames side by side that it blinks between; it stays
    // for the whole run, since the chat lives in the lobbies as in the match.
    {"Chat.Indicator.Bitmap", kSectionPermanent, 34, "Chat_Indicator.tga", 2, 1, kBitmapFrameCounts},
    // The menus' depth-clear quad: the plain white bar, stretched over the screen; it writes its
    // depth wherever it is drawn and nothing else, so what comes after it is drawn over whatever
    // came before. For the whole run, as the pause menu uses it too.
    {"ZNFE.ZBuffer", kSectionPermanent, 30, "HUD_Bar.tga", 1, 1,
     kBitmapFrameCounts | kBitmapDepthWrites | kBitmapDepthOnly},
    // The front end's mouse pointer, for the whole run like the menus.
    {"FE.Mouse", kSectionPermanent, 34, "FE_Mouse.tga", 1, 1, kBitmapFrameCounts},
    // The language question's flags, the faces of its buttons (asked before any other section loads).
    {"FE.Language.English", kSectionPermanent, 34, "UK.tga", 1, 1, kBitmapFrameCounts},
    // The pointer while the application is busy (the landscape changing): four frames it steps through.
    {"Land.Changing", kSectionPermanent, 58, "Land_Changing.tga", 4, 1, kBitmapFrameCounts},
    // The level picture where a level names none; level pictures from files are loaded into it.
    {"FE.TempMission", kSectionPermanent, 32, "FE_TempMission.tga", 1, 1, kBitmapFrameCounts},
    // The landscape picker's picture of a generated landscape, drawn by the program over this
    // stand-in each time the preview is generated.
    {"FE.LandscapePreview", kSectionPermanent, 32, "FE_TempMission.tga", 1, 1, kBitmapFrameCounts},
    // The demo's last two pictures, over the whole screen, in the demo splash screen's section.
    {"ZNFE.DemoSplash1", kSectionDemoSplash, 32, "FE_DemoSplash1.tga", 1, 1, kBitmapFrameCounts},
    {"ZNFE.DemoSplash2", kSectionDemoSplash, 32, "FE_DemoSplash2.tga", 1, 1, kBitmapFrameCounts},
    // The plain bar of the teams' energy bars, stretched and coloured per team.
    {"HUD.Bar", kSectionObjects, 30, "HUD_Bar.tga", 1, 1, kBitmapFrameCounts},
    // The teams' flags on their energy bars, one per team slot: each bar loads its team's flag
    // picture into its own.
    {"FE.FlagPlaceholder0", kSectionObjects, 33, "UK.tga", 1, 1, kBitmapFrameCounts},
    {"FE.FlagPlaceholder1", kSectionObjects, 33, "UK.tga", 1, 1, kBitmapFrameCounts},
    {"FE.FlagPlaceholder2", kSectionObjects, 33, "UK.tga", 1, 1, kBitmapFrameCounts},
    {"FE.FlagPlaceholder3", kSectionObjects, 33, "UK.tga", 1, 1, kBitmapFrameCounts},
    // The teams' energy bars: the plate and the allied groups' bars; the bars write its frames.
    {"HUD.HealthBar", kSectionObjects, 32, "HUD_HealthBar.tga", 1, 1, kBitmapFrameCounts},
    // The "Destruction" game's bars and the bomb at their ends: the same pictures until it has its own.
    {"HUD.HealthBarBrick", kSectionObjects, 32, "HUD_HealthBar.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.DestructIcon", kSectionObjects, 34, "HUD_SASBomb.tga", 1, 1, kBitmapFrameCounts},
    // The arrows over the active Grib, tinted by its colour.
    {"HUD.LocatorArrow", kSectionObjects, 32, "HUD_LocatorArrow.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.SelectGribArrow", kSectionObjects, 32, "HUD_SelectGribArrow.tga", 1, 1, kBitmapFrameCounts},
    // The weapon's plain crosshair in the middle of the screen.
    {"HUD.TargetingCursor", kSectionObjects, 32, "HUD_TargetingCursor.tga", 1, 1, kBitmapFrameCounts},
    // The target cursors' pictures, hung on the cursor models' nodes: the crosshairs and the
    // shadow, the air strike's dots, and the four corners of the homing weapons' lock-on square.
    {"Targeting.Cursor.Bitmap", kSectionObjects, 32, "HUD_TargetingCursor.tga", 1, 1, kBitmapFrameCounts},
    {"Targeting.Cursor.Shadow", kSectionObjects, 32, "HUD_TargetingCursor.tga", 1, 1, kBitmapFrameCounts},
    {"Airstrike.Cursor.Bitmap", kSectionObjects, 32, "HUD_TargetingCursor.tga", 1, 1, kBitmapFrameCounts},
    {"Airstrike.Cursor.Dot", kSectionObjects, 32, "RainSplash.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.Homing.Cursor.TL", kSectionObjects, 32, "HUD_HomingCornerTL.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.Homing.Cursor.TR", kSectionObjects, 32, "HUD_HomingCornerTR.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.Homing.Cursor.BL", kSectionObjects, 32, "HUD_HomingCornerBL.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.Homing.Cursor.BR", kSectionObjects, 32, "HUD_HomingCornerBR.tga", 1, 1, kBitmapFrameCounts},
    // The weapon panel's icons: three sheets of sixteen frames, four to a row, where the panel's
    // grid names each weapon's.
    {"HUD.WP.Icons1", kSectionObjects, 35, "HUD_WeaponIcons1.tga", 4, 4, kBitmapFrameCounts},
    {"HUD.WP.Icons2", kSectionObjects, 35, "HUD_WeaponIcons2.tga", 4, 4, kBitmapFrameCounts},
    {"HUD.WP.Icons3", kSectionObjects, 35, "HUD_WeaponIcons3.tga", 4, 4, kBitmapFrameCounts},
    // The active Grib's weapon on the HUD: the plate, the weapon's picture (each weapon's own file
    // is loaded into it when it is chosen; it starts as the picture of no weapon) and the marker
    // that pops in while a melee weapon's target is in reach.
    {"HUD.GribInfoBack", kSectionObjects, 31, "HUD_IconPlate.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.WeaponIcon", kSectionObjects, 33, "invalid_weapon.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.Melee.Hit", kSectionObjects, 32, "HUD_MeleeHit.tga", 1, 1, kBitmapFrameCounts},
    // The weapon a Grib carries on a utility, on its plate; the carried weapon's file is loaded in.
    {"HUD.SecondWeapon.Back", kSectionObjects, 34, "HUD_IconPlate.tga", 1, 1, kBitmapFrameCounts},
    {"HUD.SecondWeaponIcon", kSectionObjects, 35, "invalid_weapon.tga", 1, 1, kBitmapFrameCounts},
    // The HUD's figures: one picture whose fourteen frames (the digits and three signs, in two rows)
    // the HUD service cuts when a match starts.
    {"HUD.Font", kSectionObjects, 30, "HUD_Font.tga", 1, 1, kBitmapFrameCounts},
    // The HUD's layer: the plain bar, near-clear black over the whole HUD screen.
    {"HUD.Blank", kSectionObjects, 29, "HUD_Bar.tga", 1, 1, kBitmapFrameCounts},
    // The sun's lens flare, in the game's section (5) and the front end's (2); the flare sets its
    // own frames. Its glows are added to the picture: their colours fade toward black, which blended
    // over the sky would draw dark rings and hexagons.
    {"Lens.Flares", 5, 19, "LensFlares.tga", 1, 1, kBitmapFrameCounts | kBitmapSpriteSet | kBitmapAdditive},
    {"FE.Lens.Flares", 2, 19, "LensFlares.tga", 1, 1, kBitmapFrameCounts | kBitmapSpriteSet | kBitmapAdditive},
    // The land's textures, named by the material files' rows.
    {"Land.Rock", kSectionObjects, 5, "Textures/Land_Rock.tga", 1, 1, kBitmapFrameCounts},
    {"Land.Grass", kSectionObjects, 5, "Textures/Land_Grass.tga", 1, 1, kBitmapFrameCounts},
    {"Land.Soil", kSectionObjects, 5, "Textures/Land_Soil.tga", 1, 1, kBitmapFrameCounts},
    {"Land.GrassFlowers", kSectionObjects, 5, "Textures/Land_GrassFlowers.tga", 1, 1, kBitmapFrameCounts},
    {"Land.Bedrock", kSectionObjects, 5, "Textures/Land_Bedrock.tga", 1, 1, kBitmapFrameCounts},
    {"Land.Ice", kSectionObjects, 5, "Textures/Land_Ice.tga", 1, 1, kBitmapFrameCounts},
    {"Land.Girder", kSectionObjects, 5, "Textures/Land_Girder.tga", 1, 1, kBitmapFrameCounts},
    {"Land.Checker", kSectionObjects, 5, "Textures/Land_Checker.tga", 1, 1, kBitmapFrameCounts},
    {"Land.GrassFringe", kSectionObjects, 5, "Textures/Land_GrassFringe.tga", 1, 1, kBitmapFrameCounts},
    // The heightmap terrain's two layers where the level names none ("Heightmap.BaseTexture" and
    // "Heightmap.SecondTexture" empty): grass, and soil blended over it.
    {"Test.HeightmapA", kSectionObjects, 5, "Textures/Land_Grass.tga", 1, 1, kBitmapFrameCounts},
    {"Test.HeightmapB", kSectionObjects, 5, "Textures/Land_Soil.tga", 1, 1, kBitmapFrameCounts},
    // The land's light gradients, "LightGradient_<theme letter>_<time>" and its side gradient "_S".
    {"LightGradient_A_DAY", kSectionObjects, 5, "Textures/LightGradient_A_DAY.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_A_DAY_S", kSectionObjects, 5, "Textures/LightGradient_A_DAY_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_A_EVENING", kSectionObjects, 5, "Textures/LightGradient_A_EVENING.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_A_EVENING_S", kSectionObjects, 5, "Textures/LightGradient_A_EVENING_S.tga", 1, 1,
     kBitmapFrameCounts},
    {"LightGradient_A_NIGHT", kSectionObjects, 5, "Textures/LightGradient_A_NIGHT.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_A_NIGHT_S", kSectionObjects, 5, "Textures/LightGradient_A_NIGHT_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_B_DAY", kSectionObjects, 5, "Textures/LightGradient_B_DAY.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_B_DAY_S", kSectionObjects, 5, "Textures/LightGradient_B_DAY_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_B_EVENING", kSectionObjects, 5, "Textures/LightGradient_B_EVENING.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_B_EVENING_S", kSectionObjects, 5, "Textures/LightGradient_B_EVENING_S.tga", 1, 1,
     kBitmapFrameCounts},
    {"LightGradient_B_NIGHT", kSectionObjects, 5, "Textures/LightGradient_B_NIGHT.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_B_NIGHT_S", kSectionObjects, 5, "Textures/LightGradient_B_NIGHT_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_C_DAY", kSectionObjects, 5, "Textures/LightGradient_C_DAY.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_C_DAY_S", kSectionObjects, 5, "Textures/LightGradient_C_DAY_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_C_EVENING", kSectionObjects, 5, "Textures/LightGradient_C_EVENING.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_C_EVENING_S", kSectionObjects, 5, "Textures/LightGradient_C_EVENING_S.tga", 1, 1,
     kBitmapFrameCounts},
    {"LightGradient_C_NIGHT", kSectionObjects, 5, "Textures/LightGradient_C_NIGHT.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_C_NIGHT_S", kSectionObjects, 5, "Textures/LightGradient_C_NIGHT_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_P_DAY", kSectionObjects, 5, "Textures/LightGradient_P_DAY.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_P_DAY_S", kSectionObjects, 5, "Textures/LightGradient_P_DAY_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_P_EVENING", kSectionObjects, 5, "Textures/LightGradient_P_EVENING.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_P_EVENING_S", kSectionObjects, 5, "Textures/LightGradient_P_EVENING_S.tga", 1, 1,
     kBitmapFrameCounts},
    {"LightGradient_P_NIGHT", kSectionObjects, 5, "Textures/LightGradient_P_NIGHT.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_P_NIGHT_S", kSectionObjects, 5, "Textures/LightGradient_P_NIGHT_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_W_DAY", kSectionObjects, 5, "Textures/LightGradient_W_DAY.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_W_DAY_S", kSectionObjects, 5, "Textures/LightGradient_W_DAY_S.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_W_EVENING", kSectionObjects, 5, "Textures/LightGradient_W_EVENING.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_W_EVENING_S", kSectionObjects, 5, "Textures/LightGradient_W_EVENING_S.tga", 1, 1,
     kBitmapFrameCounts},
    {"LightGradient_W_NIGHT", kSectionObjects, 5, "Textures/LightGradient_W_NIGHT.tga", 1, 1, kBitmapFrameCounts},
    {"LightGradient_W_NIGHT_S", kSectionObjects, 5, "Textures/LightGradient_W_NIGHT_S.tga", 1, 1, kBitmapFrameCounts},
    // The ninja rope's strand: the rope's trail ribbon takes its texture.
    {"Weapon.Trail", kSectionObjects, 19, "RopeTrail.tga", 1, 1, kBitmapFrameCounts},
    // The white strand of the sentry gun's tracers and of the particle trails behind rockets.
    {"Particle.TrailSprite_W", kSectionObjects, 19, "TrailSprite_W.tga", 1, 1, kBitmapFrameCounts},
    // The particle effects' soft round sprite, tinted per particle; drawn with the trails. Each
    // faces the camera: a sprite in a fixed plane would be seen edge-on from the side (the
    // weather's flakes vanished whenever the camera looked along that plane).
    {"Particle.Puff", kSectionPermanent, 19, "ParticlePuff.tga", 1, 1,
     kBitmapFrameCounts | kBitmapSpriteSet | kBitmapBillboard},
    // The rain's streaks: the same soft sprite drawn long and thin in a plane the rain turns to
    // face the camera, upright (or leaning against a flying camera's flight).
    {"Particle.RainStreak", kSectionPermanent, 19, "ParticlePuff.tga", 1, 1,
     kBitmapFrameCounts | kBitmapSpriteSet | kBitmapPlaneAligned},
    // The rain's splashes, lying flat on the ground.
    {"Particle.RainSplash", kSectionPermanent, 19, "RainSplash.tga", 1, 1,
     kBitmapFrameCounts | kBitmapSpriteSet | kBitmapPlaneAligned},
};

// The empty node that models, trails and screens hang things on; it stays for the whole run.
const ZefNullResourceRow kNulls[] = {
    {"NULL", kSectionPermanent, 8},
};

const ZefTextResourceRow kTexts[] = {
    {"FE.Font", kSectionLoading, 62, "ZN Font.zef", 0x204, 0.1f, -0.1f},
};

// The land's pieces by name: the graph set of a loaded piece row.
XGraphSet* FindLoadedPiece(const char* resource)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    auto* mesh =
        resources != nullptr ? static_cast<XBaseResourceDescriptor*>(resources->FindResource(resource)) : nullptr;
    if (mesh == nullptr || !mesh->GetClass()->IsDerivedFrom(&XMeshDescriptor::sClass))
        return nullptr;
    return static_cast<XMeshDescriptor*>(mesh)->GetGraphSet();
}

std::vector<ZefBitmapResourceRow>& AddedBitmapRows()
{
    static std::vector<ZefBitmapResourceRow> rows;
    return rows;
}

std::vector<ZefCustomResourceRow>& AddedCustomRows()
{
    static std::vector<ZefCustomResourceRow> rows;
    return rows;
}

template <class Row, size_t N>
void Register(ZefResult& result, XGraphicalResourceManager* manager,
              ZefResult (XGraphicalResourceManager::*registerRows)(const Row*, uint32_t), const Row (&rows)[N])
{
    const ZefResult r = (manager->*registerRows)(rows, uint32_t(N));
    if (ZefFailed(r) && ZefSucceeded(result))
        result = r;
}

// The named sections: the loading screen's, the front end's, the game's, the two permanent ones,
// one per theme's details, one per theme's sky at each time of day, and the demo splash screen's.
struct SectionNames
{
    std::array<std::string, kGameSectionCount> Names;

    SectionNames()
    {
        Names[0] = "kSectionLoading";
        Names[2] = "kSectionFrontEnd";
        Names[5] = "kSectionGame";
        Names[46] = "kSectionPermanent";
        Names[47] = "kSectionPermanent2";
        Names[447] = "kSectionDemoSplash";
        static const char* const kThemes[] = {"ARABIAN", "BUILDING", "CAMELOT", "PREHISTORIC", "WILDWEST"};
        static const char* const kThemeWords[] = {"Arabian", "Building", "Camelot", "Prehistoric", "Wildwest"};
        static const char* const kTimes[] = {"DAY", "EVENING", "NIGHT"};
        for (size_t theme = 0; theme < 5; ++theme) {
            Names[54 + theme] = std::string("kSectionTheme") + kThemeWords[theme];
            for (size_t time = 0; time < 3; ++time)
                Names[105 + time * 5 + theme] = std::string("kSection") + kTimes[time] + "_" + kThemes[theme] + "Sky";
        }
    }
};

const SectionNames& Sections()
{
    static const SectionNames names;
    return names;
}

} // namespace

const char* ZNGetSectionName(uint32_t section)
{
    if (section >= kGameSectionCount || Sections().Names[section].empty())
        return nullptr;
    return Sections().Names[section].c_str();
}

uint32_t ZNFindSectionByName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return kGameSectionCount;
    for (uint32_t section = 0; section < kGameSectionCount; ++section)
        if (Sections().Names[section] == name)
            return section;
    return kGameSectionCount;
}

ZefResult ZNRegisterGameResourceTables(XGraphicalResourceManager* manager)
{
    if (manager == nullptr)
        return E_POINTER;
    ZefResult result = S_OK;
    Register(result, manager, &XGraphicalResourceManager::RegisterMeshFileResources, kMeshes);
    // The land pieces that weapons and world objects place, with the land's load hook.
    uint32_t pieces = 0;
    const ZefMeshFileResourceRow* pieceRows = GetLandPieceRows(&pieces);
    const ZefResult r = manager->RegisterMeshFileResources(pieceRows, pieces);
    SetLandPieceLookup(&FindLoadedPiece);
    if (ZefFailed(r) && ZefSucceeded(result))
        result = r;
    Register(result, manager, &XGraphicalResourceManager::RegisterBitmapResources, kBitmaps);
    Register(result, manager, &XGraphicalResourceManager::RegisterNullResources, kNulls);
    Register(result, manager, &XGraphicalResourceManager::RegisterTextResources, kTexts);
    // The heightmap terrain's drawable and the random landscape's turning preview stay for the whole
    // run; each instance builds its own scene.
    const ZefCustomResourceRow landRows[] = {HeightmapResourceRow(kSectionPermanent),
                                             RandomLandPreviewRootRow(kSectionPermanent)};
    const ZefResult h = manager->RegisterCustomResources(landRows, uint32_t(std::size(landRows)));
    if (ZefFailed(h) && ZefSucceeded(result))
        result = h;
    const std::vector<ZefBitmapResourceRow>& bitmaps = AddedBitmapRows();
    if (!bitmaps.empty()) {
        const ZefResult b = manager->RegisterBitmapResources(bitmaps.data(), uint32_t(bitmaps.size()));
        if (ZefFailed(b) && ZefSucceeded(result))
            result = b;
    }
    const std::vector<ZefCustomResourceRow>& custom = AddedCustomRows();
    if (!custom.empty()) {
        const ZefResult c = manager->RegisterCustomResources(custom.data(), uint32_t(custom.size()));
        if (ZefFailed(c) && ZefSucceeded(result))
            result = c;
    }
    const uint32_t sections =
        manager->GetSectionCount() < kGameSectionCount ? manager->GetSectionCount() : kGameSectionCount;
    for (uint32_t section = 0; section < sections; ++section) {
        // Cannot fail: the section is below the manager's count.
        (void)manager->SetSectionAutoUnload(SectionId(section), false);
        (void)manager->SetSectionExplicit(SectionId(section), true);
    }
    return result;
}

void ZNAddGameCustomResourceRows(const ZefCustomResourceRow* rows, uint32_t count)
{
    if (rows == nullptr)
        return;
    std::vector<ZefCustomResourceRow>& added = AddedCustomRows();
    for (uint32_t i = 0; i < count; ++i) {
        bool known = false;
        for (const ZefCustomResourceRow& row : added)
            known = known || row.Name == rows[i].Name;
        if (!known) // a library's set-up that runs twice adds its rows once
            added.push_back(rows[i]);
    }
}

void ZNAddGameBitmapResourceRows(const ZefBitmapResourceRow* rows, uint32_t count)
{
    if (rows == nullptr)
        return;
    std::vector<ZefBitmapResourceRow>& added = AddedBitmapRows();
    for (uint32_t i = 0; i < count; ++i) {
        bool known = false;
        for (const ZefBitmapResourceRow& row : added)
            known = known || row.Name == rows[i].Name;
        if (!known) // as for the custom rows
            added.push_back(rows[i]);
    }
}

std::vector<ZefBitmapResourceRow> ZNGetGameBitmapRows()
{
    std::vector<ZefBitmapResourceRow> rows(std::begin(kBitmaps), std::end(kBitmaps));
    const std::vector<ZefBitmapResourceRow>& added = AddedBitmapRows();
    rows.insert(rows.end(), added.begin(), added.end());
    return rows;
}
