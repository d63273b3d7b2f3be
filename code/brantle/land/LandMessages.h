#pragma once
// The land's messages: the names it handles and sends, registered when the program has not
// registered them yet (so that the land works before any message catalogue exists), and
// broadcasting by name.
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"

// The messages the landscape handles, in the order of its interest records.
constexpr uint32_t kLandHandledMessageCount = 16;
extern MessageNameHandle* const gLandHandledMessages[kLandHandledMessageCount];

// Registers each of the land's message names that is not registered yet.
void RegisterLandMessages();

// The id of a named message; false when the name is not registered.
bool GetLandMessageId(MessageNameHandle& name, uint16_t* id);

// Broadcasts an IntMessage / a plain message of the name to every interested task; nothing when
// the name is not registered or there is no registration service.
void BroadcastLandIntMessage(MessageNameHandle& name, int32_t value);
void BroadcastLandMessage(MessageNameHandle& name);

// "Land.NewShape": a changed region of the land, as a sphere in world space.
class LandNewShapeMessage : public TaskMessage
{
public:
    LandNewShapeMessage(uint16_t id, const XVector3& centre, float radius)
        : TaskMessage(id), m_Centre(centre), m_Radius(radius)
    {
    }
    XVector3 m_Centre;
    float m_Radius;
};

extern MessageNameHandle gMsgLandImport;
extern MessageNameHandle gMsgLandClear;
extern MessageNameHandle gMsgLandCheckVoxel;
extern MessageNameHandle gMsgLandClearVoxel;
extern MessageNameHandle gMsgLandGetNormal;
extern MessageNameHandle gMsgExplosion;
extern MessageNameHandle gMsgLandGetDetailInfo;
extern MessageNameHandle gMsgLandSpawnPiece;
extern MessageNameHandle gMsgLandGetLandRemaining;
extern MessageNameHandle gMsgLandClearCoded;
extern MessageNameHandle gMsgLandEnablePointLight;
extern MessageNameHandle gMsgLandDisablePointLight;
extern MessageNameHandle gMsgLandSetPointLightColor;
extern MessageNameHandle gMsgDetailPlayAnim;
extern MessageNameHandle gMsgSpawnVolumeReset;
extern MessageNameHandle gMsgSpawnVolumeRemap;
extern MessageNameHandle gMsgLandSetVoxel;
extern MessageNameHandle gMsgDie;
extern MessageNameHandle gMsgLandLoadCompleted;
extern MessageNameHandle gMsgHeightmapImport;
extern MessageNameHandle gMsgLandNewShape;
extern MessageNameHandle gMsgGribManagerSpawnGrib;
extern MessageNameHandle gMsgGribManagerUnspawnGrib;
