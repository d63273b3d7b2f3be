#pragma once
// XContainerSelector: a choice among arbitrary containers; traversals visit
// Choices[CurrentChoice], nothing when CurrentChoice is not below the number of choices.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneClass.h"

class XContainerSelector : public XContainer
{
    ZEF_DECLARE_CLASS(XContainerSelector, XContainer, "{d57e1573-5a42-4fa8-ada1-2766a590834c}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    // The current choice, or null when CurrentChoice is out of range.
    XContainer* GetCurrent() const
    {
        return m_CurrentChoice < m_Choices.GetCount() ? m_Choices[m_CurrentChoice] : nullptr;
    }

    uint32_t m_CurrentChoice = 0;
    MFieldRefArray<XContainer> m_Choices;
};
