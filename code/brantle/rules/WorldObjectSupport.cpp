/*
 * Answers what world objects need from the match around them: its clock, its end, error reporting,
 * creation parameters with fallbacks, and effects and sounds. Requests for effects and sounds go
 * through one replaceable presentation pointer, with a shared default object standing in while
 * none is installed. The parameter readers turn a failed lookup into the caller's fallback, so
 * set-up code needs no error path of its own.
 */
#include "code/brantle/rules/WorldObjectSupport.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

namespace {

WorldPresentation gNoPresentation;
WorldPresentation* gPresentation = nullptr;
MessageNameHandle sDebugText("CommentaryPanel.DebugText", MessageNameHandle::kStatic);

bool ReadKind(const char* name, DataResourceKind wanted)
{
    DataResourceKind kind = kDRK_Undefined;
    return ZefSucceeded(ZNGetDataType(name, &kind)) && kind == wanted;
}

} // namespace

void WorldPresentation::CreateEffect(const char* effect, const XVector3& position)
{
    if (effect == nullptr || effect[0] == '\0')
        return;
    if (ZNParticleEffects* effects = ZNGetParticleEffects())
        (void)effects->CreateParticleEffect(position, effect, kNoTask); // nothing keeps a one-shot effect's id
}

void WorldPresentation::PlaySoundAt(const char* sound, const XVector3& position)
{
    GetWeaponWorld().PlaySoundAt(sound, position);
}

void SetWorldPresentation(WorldPresentation* presentation)
{
    // Only the pointer is kept, so the presentation must outlive its installation; installing null
    // brings the default back.
    gPresentation = presentation;
}

WorldPresentation& GetWorldPresentation()
{
    return gPresentation != nullptr ? *gPresentation : gNoPresentation;
}

uint32_t WorldNowMs()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

bool IsWorldGameOver()
{
    int32_t over = 0;
    static ZNDataHandle sGameOver("FCS.GameOver"); // every object, every step: found by name once
    // A value that cannot be read counts as a match still running, and so does any number other
    // than 1.
    return ZefSucceeded(sGameOver.GetInt(&over)) && over == 1;
}

void ReportWorldError(const std::string& text)
{
    *ZefGetLog() << text.c_str() << "\n";
    // The message carries the address of the caller's characters, not a copy, so it must not be
    // used once the string is gone.
    ZNBroadcastMessage<PointerMessage>(sDebugText, reinterpret_cast<uintptr_t>(text.c_str()));
}

float ReadWorldFloat(const char* name, float fallback)
{
    return ZNDataFiniteFloatOr(name, fallback);
}

std::string ReadWorldText(const char* name, const char* fallback)
{
    const char* text = nullptr;
    // The kind is tested before the read, so a number stored under this name gives the fallback
    // rather than a conversion.
    if (!ReadKind(name, kDRK_String) || ZefFailed(ZNGetDataString(name, &text)) || text == nullptr)
        return fallback;
    return text;
}

void DrawLoggedRandom(const char* file, int line, const char* text)
{
    const uint32_t number = ZefLogicRandom();
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogUnsigned(file, line, text, number, true);
}
