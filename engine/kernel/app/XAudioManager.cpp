#include "engine/kernel/app/XAudioManager.h"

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

ZEF_IMPLEMENT_CLASS(XAudioManager, ZefNoParent)
