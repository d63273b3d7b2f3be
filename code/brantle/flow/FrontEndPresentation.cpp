/*
 * Holds the front end's look and sound logic that needs no drawing: index tables, two per-frame
 * steppers and the state machine of the divide. FrontEndService runs the steppers from its update
 * and forwards divide requests. FrontEndDivide turns a request into clips on its player and holds
 * one further request back until the running clip ends. The scene maker is a plain function
 * pointer, so this code does not depend on the graphic side.
 */
#include "code/brantle/flow/FrontEndPresentation.h"

#include "code/brantle/data/access/ZNDataValues.h"

namespace {

struct GraveStyleRow
{
    const char* Resource;
    const char* Text;
};

// An index is a row's position, so inserting a row shifts the styles after it. The two names need
// not match: row 10 pairs Grave.Bulb with FETXT.Grave.Weird.
constexpr GraveStyleRow kGraveStyles[] = {
    {"Grave.Arabian", "FETXT.Grave.Arabian"},
    {"Grave.Building", "FETXT.Grave.Building"},
    {"Grave.Camelot", "FETXT.Grave.Camelot"},
    {"Grave.Cross", "FETXT.Grave.Cross"},
    {"Grave.Prehistoric", "FETXT.Grave.Prehistoric"},
    {"Grave.Pyramid", "FETXT.Grave.Pyramid"},
    {"Grave.Space", "FETXT.Grave.Space"},
    {"Grave.Temple", "FETXT.Grave.Temple"},
    {"Grave.WildWest", "FETXT.Grave.WildWest"},
    {"Grave.Grib", "FETXT.Grave.Grib"},
    {"Grave.Bulb", "FETXT.Grave.Weird"},
    {"Grave.Obelisk", "FETXT.Grave.Obelisk"},
    {"Grave.Marble", "FETXT.Grave.Marble"},
    {"Grave.SkullnBones", "FETXT.Grave.Skull"},
    {"Grave.Eye", "FETXT.Grave.Eye"},
    {"Grave.Brown", "FETXT.Grave.Brown"},
};
constexpr int32_t kGraveStyleCount = int32_t(sizeof kGraveStyles / sizeof kGraveStyles[0]);

} // namespace

const char* GraveStyleName(int32_t index)
{
    return index >= 0 && index < kGraveStyleCount ? kGraveStyles[index].Resource : nullptr;
}

const char* GraveStyleTextName(int32_t index)
{
    return index >= 0 && index < kGraveStyleCount ? kGraveStyles[index].Text : nullptr;
}

const char* SpeechBankFolderOf(int32_t language)
{
    // The numbers are positions in the language table of FrontEndService.cpp, where 3 is French
    // and 9 is Spanish.
    switch (language) {
    case 3:
        return "vofrench";
    case 4:
        return "vogerman";
    case 5:
        return "voitalia";
    case 9:
        return "vospanis";
    default:
        return "voclassi";
    }
}

const char* SpeechBankFolder()
{
    uint32_t language = 0;
    if (ZefFailed(ZNGetDataBool("SAVE.Language", &language)))
        language = 0;
    // A value past 12, the last language, becomes -1 and so ends in the default case.
    return SpeechBankFolderOf(language > 12 ? -1 : int32_t(language));
}

Color4ub FrontEndHighlight::Step()
{
    if (m_Pulse > 1.3f)
        m_Pulse = 0.7f;
    m_Pulse += 0.02f;
    // A pulse of 1.24 folds to 0.76 and gives b = 193; the fold keeps brightness at or below 1.0,
    // so the byte cannot overflow.
    const float brightness = m_Pulse > 1.0f ? 2.0f - m_Pulse : m_Pulse;
    const uint8_t b = uint8_t(brightness * 255.0f);
    return Color4ub{b, b, b, 255};
}

bool FrontEndMusicFade::Step(float musicVolume, bool hasMusic, float* volume)
{
    // The fade advances even while no music plays. From 0 to a setting of 0.5 takes about 50
    // updates, and the last step is clamped to the setting.
    if (m_Fading) {
        m_Volume += 0.01f;
        if (m_Volume >= musicVolume) {
            m_Volume = musicVolume;
            m_Fading = false;
        }
        m_Applied = m_Volume;
        *volume = m_Volume;
        return hasMusic;
    }
    // m_Applied is the exact value handed out last, so an unchanged setting compares equal.
    // Without music it is left alone, and the change is applied once there is some.
    if (musicVolume != m_Applied && hasMusic) {
        m_Applied = musicVolume;
        *volume = musicVolume;
        return true;
    }
    return false;
}

void FrontEndDivide::Reset()
{
    m_Pending.clear();
    m_Playing = false;
    m_CurvedIn = false;
    m_SplitIn = false;
}

void FrontEndDivide::PlayClip(const char* clip)
{
    if (m_Player != nullptr && m_Player->Play(clip))
        m_Playing = true;
}

void FrontEndDivide::Request(const std::string& name)
{
    if (m_Player == nullptr)
        return;
    // A new request replaces the waiting one, so the latest wins.
    m_Pending.clear();
    if (name.empty()) {
        if (m_Playing) {
            m_Player->Stop();
            m_Playing = false;
        }
        return;
    }
    if (m_Playing) {
        m_Pending = name;
        return;
    }
    const bool curve = name == "In_Curve";
    const bool split = name == "In_Split";
    if (!m_CurvedIn && !m_SplitIn) {
        if (curve) {
            PlayClip("In_Curve");
            m_CurvedIn = true;
        } else if (split) {
            PlayClip("In_Split");
            m_SplitIn = true;
        }
    } else if (m_CurvedIn) {
        if (curve)
            return;
        // Changing from one state to the other takes two clips: when curved in, a request for
        // In_Split plays Out_Curve and leaves In_Split pending for Update.
        PlayClip("Out_Curve");
        m_CurvedIn = false;
        if (split)
            m_Pending = "In_Split";
    } else {
        if (split)
            return;
        PlayClip("Out_Split");
        m_SplitIn = false;
        if (curve)
            m_Pending = "In_Curve";
    }
}

void FrontEndDivide::Update()
{
    if (m_Player == nullptr || !m_Playing || !m_Player->Finished())
        return;
    m_Player->Stop();
    m_Playing = false;
    // Copied because Request takes a reference and clears m_Pending before it reads the name.
    const std::string pending = m_Pending;
    Request(pending);
}

const FrontEndVolumeChannel kFrontEndVolumeChannels[5] = {
    {0, "Audio.Vol.Sfx"},     {4, "Audio.Vol.Sfx"},   {3, "Audio.Vol.Speech"},
    {1, "Audio.Vol.Ambient"}, {2, "Audio.Vol.Music"},
};

namespace {

FrontEndSceneFactory s_FrontEndSceneFactory = nullptr;

} // namespace

void ZNSetFrontEndSceneFactory(FrontEndSceneFactory factory)
{
    s_FrontEndSceneFactory = factory;
}

std::unique_ptr<FrontEndScene> ZNMakeFrontEndScene()
{
    return s_FrontEndSceneFactory != nullptr ? s_FrontEndSceneFactory() : nullptr;
}
