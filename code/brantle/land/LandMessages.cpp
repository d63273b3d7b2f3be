/*
 * Ties the land's message names to the registration service. RegisterLandMessages walks two lists,
 * the handled names and the sent ones, and registers what the service does not know yet. Both
 * broadcast functions resolve their name through GetLandMessageId on each call, build the message
 * on the stack and send it. A name that is still unregistered, or a missing service, makes the
 * broadcast drop out silently, so registration has to come before the first broadcast that
 * matters.
 */
#include "code/brantle/land/LandMessages.h"

#include "engine/kernel/tasks/MessageRegistrationService.h"

MessageNameHandle gMsgLandImport("Land.Import", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandClear("Land.Clear", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandCheckVoxel("Land.CheckVoxel", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandClearVoxel("Land.ClearVoxel", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandGetNormal("Land.GetNormal", MessageNameHandle::kStatic);
MessageNameHandle gMsgExplosion("Explosion", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandGetDetailInfo("Land.GetDetailInfo", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandSpawnPiece("Land.SpawnPiece", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandGetLandRemaining("Land.GetLandRemaining", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandClearCoded("Land.ClearCoded", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandEnablePointLight("Land.EnablePointLight", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandDisablePointLight("Land.DisablePointLight", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandSetPointLightColor("Land.SetPointLightColor", MessageNameHandle::kStatic);
MessageNameHandle gMsgDetailPlayAnim("Detail.PlayAnim", MessageNameHandle::kStatic);
MessageNameHandle gMsgSpawnVolumeReset("SpawnVolume.Reset", MessageNameHandle::kStatic);
MessageNameHandle gMsgSpawnVolumeRemap("SpawnVolume.Remap", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandSetVoxel("Land.SetVoxel", MessageNameHandle::kStatic);
MessageNameHandle gMsgDie("Die", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandLoadCompleted("Land.LoadCompleted", MessageNameHandle::kStatic);
MessageNameHandle gMsgHeightmapImport("Heightmap.Import", MessageNameHandle::kStatic);
MessageNameHandle gMsgLandNewShape("Land.NewShape", MessageNameHandle::kStatic);
MessageNameHandle gMsgGribManagerSpawnGrib("ZNGribManager.SpawnGrib", MessageNameHandle::kStatic);
MessageNameHandle gMsgGribManagerUnspawnGrib("ZNGribManager.UnspawnGrib", MessageNameHandle::kStatic);

// The entries are addresses of the handles above, so the table is filled in before any handle's
// constructor runs. A seventeenth entry does not compile until the count in the header is raised;
// an entry too few leaves a null pointer at the end, which RegisterLandMessages would dereference.
MessageNameHandle* const gLandHandledMessages[kLandHandledMessageCount] = {
    &gMsgLandImport,
    &gMsgLandClear,
    &gMsgLandCheckVoxel,
    &gMsgLandClearVoxel,
    &gMsgLandGetNormal,
    &gMsgExplosion,
    &gMsgLandGetDetailInfo,
    &gMsgLandSpawnPiece,
    &gMsgLandGetLandRemaining,
    &gMsgLandClearCoded,
    &gMsgLandEnablePointLight,
    &gMsgLandDisablePointLight,
    &gMsgLandSetPointLightColor,
    &gMsgDetailPlayAnim,
    &gMsgSpawnVolumeReset,
    &gMsgSpawnVolumeRemap,
};

void RegisterLandMessages()
{
    MessageRegistrationService* service = MessageRegistrationService::Get();
    if (service == nullptr)
        return;
    // Names that are broadcast but are not in the handled table. They need registering as well,
    // because a broadcast finds its id by name.
    MessageNameHandle* const sent[] = {
        &gMsgLandSetVoxel,           &gMsgDie,          &gMsgLandLoadCompleted,
        &gMsgHeightmapImport,        &gMsgLandNewShape, &gMsgGribManagerSpawnGrib,
        &gMsgGribManagerUnspawnGrib,
    };
    // Asking first makes a second call harmless and leaves names registered elsewhere alone. The
    // result is dropped: a name that did not get registered shows up later as a false from
    // GetLandMessageId.
    auto registerName = [service](MessageNameHandle* name) {
        if (!service->IsMessageRegistered(name->GetName()))
            (void)service->RegisterMessage(name->GetName());
    };
    for (MessageNameHandle* name : gLandHandledMessages)
        registerName(name);
    for (MessageNameHandle* name : sent)
        registerName(name);
}

bool GetLandMessageId(MessageNameHandle& name, uint16_t* id)
{
    // Looked up each time rather than cached in the handle: a test or an editor session may
    // start a new registration service.
    MessageRegistrationService* service = MessageRegistrationService::Get();
    int16_t found = -1;
    // The null test must stay first, since the other two conditions use the service. On every
    // false return *id is left untouched, so callers have to check the result before reading it.
    if (service == nullptr || !service->IsMessageRegistered(name.GetName()) ||
        ZefFailed(service->FindMessage(name.GetName(), &found)))
        return false;
    *id = uint16_t(found);
    return true;
}

void BroadcastLandIntMessage(MessageNameHandle& name, int32_t value)
{
    // Left without a value on purpose of the check below: it is read only after a true return.
    uint16_t id;
    if (!GetLandMessageId(name, &id))
        return;
    // The message lives in this stack frame, so a receiver must not keep a pointer to it after the
    // broadcast returns.
    IntMessage message(id, value);
    (void)MessageRegistrationService::SendMessage(&message);
}

void BroadcastLandMessage(MessageNameHandle& name)
{
    uint16_t id;
    if (!GetLandMessageId(name, &id))
        return;
    TaskMessage message(id);
    (void)MessageRegistrationService::SendMessage(&message);
}
