/*
 * Shows the end of a match: victory music and a cheer, named firework effects, and a cheer that
 * fades as the remaining time runs down. A hook installed during static initialisation lets the
 * scene create this entity as its own child. The two sound handles are shared state: starting
 * fills them, fading uses the cheer, and releasing sets them to 0, the mark for no sound.
 */
#include "code/brantle/rules/graphics/GameOverGraphicEntity.h"

#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(GameOverGraphicEntity, Entity)

namespace {

GameOverPresentation* CreateForScene(LogicEntity* scene)
{
    ZefPtr<GameOverGraphicEntity> graphic(
        static_cast<GameOverGraphicEntity*>(GameOverGraphicEntity::sClass.CreateInstance()));
    // The local pointer keeps the new entity alive until the scene has taken it; if adding fails,
    // that reference is dropped on return and the scene gets null.
    if (!graphic || ZNAddChildEntity(scene, graphic.Get()) == kNoTask)
        return nullptr;
    return graphic.Get(); // the task manager holds it now, and the scene from here on
}

// Installed with the class, so every program that has the scene has it shown.
[[maybe_unused]] const bool sPresentationInstalled = (SetGameOverPresentationHooks({&CreateForScene}), true);

} // namespace

GameOverGraphicEntity::~GameOverGraphicEntity()
{
    ReleaseSounds();
}

ZefResult GameOverGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgCleanUp)
        ReleaseSounds();
    return Entity::HandleMessage(message);
}

void GameOverGraphicEntity::ReleaseSounds()
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    // Handles are zeroed as they are released, so the destructor can safely repeat the release
    // done at clean-up.
    for (uint32_t* sound : {&m_Music, &m_Cheer}) {
        if (*sound != 0 && sounds != nullptr)
            sounds->ReleaseSound(*sound);
        *sound = 0;
    }
}

void GameOverGraphicEntity::StartVictory()
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (sounds == nullptr)
        return;
    // Earlier handles are released before being overwritten, or a second start would lose them.
    ReleaseSounds();
    sounds->StopMusic();
    m_Music = sounds->PlaySound("muvictor");
    m_Cheer = sounds->PlaySound("cheer");
    // A missing sound is skipped.
    if (m_Cheer != 0) {
        sounds->SetEnvelope(m_Cheer, 0, -1.0f);
        sounds->SetEnvelope(m_Cheer, 1, 1.0f);
    }
}

std::string GameOverGraphicEntity::FireworkName(uint32_t effect)
{
    // Numbers wrap round and names count from 1: effect 0 gives "ZNPF_Firework1", and so does
    // effect kFireworkEffects.
    return "ZNPF_Firework" + std::to_string(effect % kFireworkEffects + 1);
}

void GameOverGraphicEntity::ShowFirework(const XVector3& position, uint32_t effect)
{
    if (ZNParticleEffects* effects = ZNGetParticleEffects())
        (void)effects->CreateParticleEffect(position, FireworkName(effect).c_str(),
                                            GetTaskId()); // an effect that does not start is not shown
}

void GameOverGraphicEntity::FadeCheer(float remaining)
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (sounds == nullptr || m_Cheer == 0)
        return;
    // The starting volume is read once, so each call scales the same base. From 0.8, a remaining
    // 0.5 gives 0.4 and then 0.25 gives 0.2; rereading the volume would compound to 0.1.
    if (!m_Fading) {
        m_CheerVolume = sounds->GetVolume(m_Cheer);
        m_Fading = true;
    }
    const float share = remaining < 0.0f ? 0.0f : remaining > 1.0f ? 1.0f : remaining;
    sounds->SetVolume(m_Cheer, m_CheerVolume * share);
}
