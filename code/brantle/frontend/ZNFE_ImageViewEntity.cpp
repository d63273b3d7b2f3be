/*
 * Works out which picture a menu's image view shows and when a changed name takes effect.
 * Initialise looks up the string value named by ImageId, hooks it and shows the first picture at
 * once. Later changes arrive through OnNameChanged, which loads the countdown; Advance runs it
 * down and calls ShowPicture when it reaches zero. ShowPicture itself loads nothing: it fills in
 * the name, the resource and the change count for the graphic to read.
 */
#include "code/brantle/frontend/ZNFE_ImageViewEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/text/XString.h"

#include <cctype>
#include <cstring>

bool ZNFE_IsPictureFileName(const std::string& name)
{
    // Four characters could only be the ending with no name before it; the check also keeps the
    // pointer below from starting before the string.
    if (name.size() < 5)
        return false;
    const char* ending = name.c_str() + name.size() - 4;
    const char* tga = ".tga";
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(ending[i])) != tga[i])
            return false;
    return true;
}

bool ZNFE_ImageViewEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_ImageViewEntity") == 0)
        return true;
    return ZNFE_BaseItem::IsA(className);
}

void ZNFE_ImageViewEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    m_Image = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_ImageViewDesc::sClass)
                  ? static_cast<ZNFE_ImageViewDesc*>(descriptor)
                  : nullptr;
    ZNFE_BaseItem::SetDescription(descriptor);
}

int32_t ZNFE_ImageViewEntity::OnNameChanged(XDataResource*, uintptr_t user)
{
    auto* view = reinterpret_cast<ZNFE_ImageViewEntity*>(user);
    // A wait of 0 lets the ShowPicture call below act at once; any other wait makes it return and
    // leaves the work to Advance.
    view->m_Countdown = view->m_Image != nullptr ? view->m_Image->m_WaitTime : 0;
    view->ShowPicture();
    return 0;
}

void ZNFE_ImageViewEntity::Initialise(uint32_t nowMs)
{
    const char* id = m_Image != nullptr ? m_Image->m_ImageId.c_str() : nullptr;
    // Without a usable value m_NameValue ends up null, and ShowPicture then takes ImageId itself
    // as the picture's name.
    if (id != nullptr && id[0] != '\0' && ZefSucceeded(ZNGetDataResource(id, &m_NameValue)) && m_NameValue)
        (void)ZNRegisterDataUpdateHook(id, &ZNFE_ImageViewEntity::OnNameChanged, reinterpret_cast<uintptr_t>(this),
                                       &m_Hook); // without the hook the first picture stays
    else
        m_NameValue = nullptr;
    m_LastStep = nowMs;
    ShowPicture();
}

void ZNFE_ImageViewEntity::ShowPicture()
{
    if (m_Countdown != 0 || m_Image == nullptr)
        return;
    const char* named = nullptr;
    if (m_NameValue && m_NameValue->GetKind() == kDRK_String) {
        const auto* text = static_cast<const XString*>(m_NameValue->GetValuePtr());
        named = text != nullptr ? text->c_str() : nullptr;
    }
    if (named == nullptr)
        named = m_Image->m_ImageId.c_str();
    m_PictureName = named != nullptr ? named : "";
    m_PictureFile = ZNFE_IsPictureFileName(m_PictureName) ? 1 : 0;
    m_PictureResource = m_PictureName;
    if (m_PictureFile != 0) {
        const char* fallback = m_Image->m_DefaultImageId.c_str();
        m_PictureResource = fallback != nullptr ? fallback : "";
        if (m_PictureResource.empty()) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "Should have default image if you are displaying a tga.\r\n";
            m_PictureResource = kFallbackResource;
        }
    }
    m_ErrorText.clear();
    ++m_PictureChanges;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "FE image view " << GetItemName() << " shows " << m_PictureName.substr(0, 200).c_str() << "\n";
}

void ZNFE_ImageViewEntity::Advance(uint32_t nowMs)
{
    uint32_t elapsed = nowMs - m_LastStep;
    if (elapsed > kLongestElapsedMs)
        elapsed = kLongestElapsedMs;
    m_LastStep = nowMs;
    if (IsClosing() || elapsed < kStepMs) {
        m_LastStep -= elapsed;
        return;
    }
    for (uint32_t step = 0; step < elapsed / kStepMs; ++step) {
        // A wait that is not a multiple of 20 rounds up: 50 goes to 30, 10 and then 0, so the
        // picture changes on the third step.
        if (m_Countdown > kStepMs) {
            m_Countdown -= kStepMs;
        } else if (m_Countdown != 0) {
            m_Countdown = 0;
            ShowPicture();
        }
    }
    // The remainder carries over to the next call: after 50 ms two steps run and m_LastStep ends
    // 10 ms before now.
    m_LastStep -= elapsed % kStepMs;
}

void ZNFE_ImageViewEntity::Shutdown()
{
    m_Hook = nullptr;
    m_NameValue = nullptr;
    m_Countdown = 0;
}
