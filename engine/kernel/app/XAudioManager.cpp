/*
 * Provides a silent audio manager that only adds up the time it is given, and the choice between
 * it and the sound runtime's own. The constructor publishes the newest manager for
 * ZefGetAudioManager.
 */
#include "engine/kernel/app/XAudioManager.h"

#include "engine/runtime/object/ZefCore.h"

namespace {
XAudioManager* s_LiveAudioManager = nullptr;
}

XAudioManager::XAudioManager()
{
    s_LiveAudioManager = this;
}

XAudioManager::~XAudioManager()
{
    // Destroying an older manager must not unpublish a newer one.
    if (s_LiveAudioManager == this)
        s_LiveAudioManager = nullptr;
}

ZefResult XAudioManager::Initialise()
{
    m_Initialised = true;
    return S_OK;
}

ZefResult XAudioManager::Update(uint32_t milliseconds)
{
    m_Updated += milliseconds;
    return S_OK;
}

std::unique_ptr<XAudioStream> XAudioManager::OpenStream(uint32_t, uint32_t)
{
    return nullptr;
}

XAudioManager* XAudioManager::Create()
{
    // Without a core, a suitable class or a created object, the silent manager is made instead.
    ZefClass* sound = ZefGetCore() ? ZefGetCore()->FindClass(kSoundAudioManagerClassGuid) : nullptr;
    if (sound != nullptr && sound->IsDerivedFrom(&XAudioManager::sClass))
        if (ZefObjectBase* made = sound->CreateInstance())
            return static_cast<XAudioManager*>(made);
    return static_cast<XAudioManager*>(XAudioManager::sClass.CreateInstance());
}

XAudioManager* ZefGetAudioManager()
{
    return s_LiveAudioManager;
}

ZEF_IMPLEMENT_CLASS(XAudioManager, ZefNoParent)
