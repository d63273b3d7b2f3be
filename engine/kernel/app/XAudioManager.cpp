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

ZEF_IMPLEMENT_CLASS(XAudioManager, "XAudioManager", "{4D84B9A9-5D99-468C-A5CF-CE0344A0128F}", nullptr, kZefKindGeneric,
                    nullptr)
