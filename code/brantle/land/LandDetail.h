#pragma once
// LandDetail: a live decoration of a land frame, built from a DetailEntityStore. Keywords in its
// name give it its roles: "VISIBLE" (shown in a match; others only in the editor), "MORTAL"
// (explosions remove it), "EXCLUDE" (a collision sphere keeps pieces away), "PROP..." (a scene
// actor), "STANDIN" (a statue Grib in the editor), "EMITTER <effect>", "PNTLGHT <r g b radius
// key>", "CODE <key>" (keyed: the level script switches its light or plays its animation),
// "RAND SPAWN VOLUME" and "STATUE SPAWN" under a team base. Its graphics and its helpers in other
// subsystems are reached through the land's seams (LandPresentation, LandWorld).
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandTypes.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

class DetailEntityStore;
class LandFramePseudoEntity;

class LandDetail
{
public:
    static constexpr uint8_t kEditorOnly = 0x01;

    LandDetail();
    // RemoveFromWorld, then frees its scene actor and unspawns its statue Grib.
    ~LandDetail();
    LandDetail(const LandDetail&) = delete;
    LandDetail& operator=(const LandDetail&) = delete;

    void InitFromStore(const DetailEntityStore& store, LandFramePseudoEntity& frame);
    // Replaces a leading theme name of the resource name ("ENGLAND", "PIRATE", ...) with the
    // value of "Land.Theme".
    void ApplyTheme();
    // Takes its instance, light, emitter, collision sphere and key away; keeps the object.
    void RemoveFromWorld();
    // True (and removed from the world) when the position lies strictly inside the land damage
    // sphere.
    bool HitByExplosion(const XVector3& damageEpicentre, float landDamageRadius);
    void PlaceStandIn();
    void SetVisible(bool visible);
    void PlayAnimation(const char* clip);
    void SetEmitter(uint32_t emitter);
    void SwitchPointLight(bool on);
    void SetPointLightColour(uint32_t colour);
    // One step of the detail search ("Land.GetDetailInfo").
    void MatchSearch(const char* name);

    const XString& GetName() const { return m_Name; }
    const XString& GetResourceName() const { return m_ResourceName; }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetOrientation() const { return m_Orientation; }
    const XVector3& GetScale() const { return m_Scale; }
    const XVector3& GetScaledLocalPosition() const { return m_ScaledLocalPosition; }
    VoxelId GetVoxelId() const { return m_VoxelId; }
    uint32_t GetKey() const { return m_Key; }
    uint8_t GetLandscapePointLight() const { return m_LandscapePointLight; }
    uint8_t GetActorSlot() const { return m_ActorSlot; }
    int32_t GetStatueSlot() const { return m_StatueSlot; }
    uint8_t GetFlags() const { return m_Flags; }
    uintptr_t GetInstance() const { return m_Instance; }
    uint32_t GetEmitter() const { return m_Emitter; }
    bool IsInWorld() const { return m_InWorld; }

private:
    void ParsePointLight(const char* parameters);

    uintptr_t m_Instance = 0;
    CollisionObjectHandle m_Exclusion;
    XVector3 m_Position = {0, 0, 0};
    XVector3 m_ScaledLocalPosition = {0, 0, 0};
    XVector3 m_Orientation = {0, 0, 0};
    XVector3 m_Scale = {0, 0, 0};
    VoxelId m_VoxelId = 0;
    XString m_Name;
    XString m_ResourceName;
    uint32_t m_Emitter = 0;
    uint8_t m_ActorSlot = 127;
    int32_t m_StatueSlot = -1;
    uint32_t m_Key = 0;
    uint8_t m_LandscapePointLight = 255;
    uint8_t m_Flags = 0;
    bool m_InWorld = true;
};

// The detail search of "Land.GetDetailInfo": the (n + 1)-th detail named exactly so. Its position
// and orientation land in "Detail.Position" and "Detail.Orientation" (the last match when there
// are fewer; nothing changes when there is none).
void BeginDetailSearch(uint32_t wantedMatch);
uint32_t GetDetailSearchMatches();
