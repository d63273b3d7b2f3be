#include "code/brantle/flow/LoadingScreen.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNServicePumps.h"
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/runtime/text/XString.h"

#include <string>

namespace {

constexpr const char* kLoadingScreenFontName = "FE.Font";
constexpr uint8_t kTextBin = 62;
constexpr ZefColor4ub kGrey = {184, 184, 184, 255};
constexpr float kLoadingScreenTextScale = 20.0f;
constexpr float kTextMaxWidth = 128.0f;
constexpr float kTipScale = 16.0f;
constexpr float kTipOneLineWidth = 500.0f;
constexpr float kTipSplitWidth = 490.0f;
constexpr size_t kTipScanChars = 128;
constexpr size_t kTipSecondLineMax = 127;

struct LoadingScreenState
{
    bool Shown = false;
    bool Up = false;
    bool Tips = false;
    uint8_t SavedFirstBin = 0;
    uint8_t SavedLastBin = 0;
    uint32_t StartTime = 0;
    uint32_t Frame = 0;
    uint32_t FrameSlot = 0;     // the 50 ms slot since the showing in which the frame last moved on
    bool Drawn = false;         // a frame was drawn since the screen was shown
    bool TriedTextBank = false; // the loading bank was asked for the word since the showing
    uint32_t LastDrawTime = 0;
    uint32_t FramesDrawn = 0;
    int32_t LastTipIndex = -1;
    GraphicalInstanceHolder Picture;
    GraphicalInstanceHolder Animation;
    GraphicalInstanceHolder Text;
    GraphicalInstanceHolder TipLine1;
    GraphicalInstanceHolder TipLine2;
    std::string TextShown;
    std::string TipShown[2];
    ZNLoadingClock Clock = nullptr;
};

LoadingScreenState& State()
{
    static LoadingScreenState s;
    return s;
}

uint32_t LoadingScreenNow()
{
    const LoadingScreenState& s = State();
    return s.Clock != nullptr ? s.Clock() : uint32_t(ZefGetTimeMs());
}

void StepHook()
{
    (void)ZNLoadingScreenStep(); // a step while no screen is up draws nothing
}

void ProgressHook(uint32_t, uint32_t)
{
    (void)ZNLoadingScreenStep(); // a step while no screen is up draws nothing
}

XTextDescriptor* FontDescriptor()
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = manager != nullptr ? manager->FindResource(kLoadingScreenFontName) : nullptr;
    if (found == nullptr || found->GetKind() != kResourceKindText)
        return nullptr;
    return static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(found));
}

float TextWidth(XTextDescriptor* font, const std::string& text)
{
    return font != nullptr ? font->GetTextWidth(text.c_str()) : 0.0f;
}

// A text line of the font in the loading screen's text bin: grey, centred, no gradient.
XTextInstance* MakeLine(GraphicalInstanceHolder* holder, const std::string& text, float scale, float y)
{
    // Without a display the screen is up all the same, but nothing of it is made: its section
    // stays unloaded.
    if (!Zef3dAppBase::ShowsFrames() ||
        ZefFailed(ZNSetGraphicalInstance(kLoadingScreenFontName, holder, kTextBin, kResourceKindText)))
        return nullptr;
    XTextInstance* line = ZNInstanceAs<XTextInstance>(*holder);
    // Looks only: a line the instance lays out otherwise (or cuts) is still shown.
    (void)line->SetAlignment(XTextInstance::kAlignBelow);
    (void)line->SetScale(scale, scale, 0.0f, false);
    (void)line->SetPosition(0.0f, y, 0.0f, false);
    (void)line->SetGradientColors(nullptr, nullptr);
    (void)line->SetColor(kGrey);
    (void)line->SetText(text.c_str());
    return line;
}

// Cuts a text to at most max bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t max)
{
    return text.substr(0, ZefUtf8CutLength(text.data(), text.size(), max));
}

void Render()
{
    LoadingScreenState& s = State();
    const uint32_t now = LoadingScreenNow();
    // One frame per 50 ms at most: with vertical sync a frame costs a display refresh, and the
    // loaders would otherwise wait for the display between every piece of work.
    if (s.Drawn && now - s.LastDrawTime < kLoadingFrameMs)
        return;
    s.Drawn = true;
    s.LastDrawTime = now;
    ++s.FramesDrawn;
    Zef3dAppBase* app = ZefGetApp();
    if (XAppRenderManager* renderer = app != nullptr ? app->GetRenderManager() : nullptr)
        (void)renderer->RenderScene(0); // a frame not drawn is drawn again at the next step
}

} // namespace

bool ZNIsLoadingScreenUp()
{
    return State().Up;
}

bool ZNIsLoadingScreenShown()
{
    return State().Shown;
}

void ZNSetLoadingScreenTips(bool tips)
{
    State().Tips = tips;
}

bool ZNGetLoadingScreenTips()
{
    return State().Tips;
}

uint32_t ZNGetLoadingFrame()
{
    return State().Frame;
}

int32_t ZNGetLastTipIndex()
{
    return State().LastTipIndex;
}

uint32_t ZNGetLoadingScreenFrameCount()
{
    return State().FramesDrawn;
}

const char* ZNGetLoadingText()
{
    return State().TextShown.c_str();
}

const char* ZNGetLoadingTipLine(uint32_t line)
{
    return line < 2 ? State().TipShown[line].c_str() : "";
}

XGraphicalInstanceCore* ZNGetLoadingScreenPart(ZNLoadingScreenPart part)
{
    LoadingScreenState& s = State();
    const GraphicalInstanceHolder* parts[] = {&s.Picture, &s.Animation, &s.Text, &s.TipLine1, &s.TipLine2};
    return size_t(part) < sizeof parts / sizeof parts[0] ? parts[part]->Get() : nullptr;
}

void ZNSetLoadingScreenClock(ZNLoadingClock clock)
{
    State().Clock = clock;
}

ZefResult ZNShowLoadingScreen()
{
    LoadingScreenState& s = State();
    if (s.Shown)
        return E_FAIL;
    s.Shown = true;
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    if (manager != nullptr) {
        manager->SetLoadProgressCallback(&ProgressHook);
        s.SavedFirstBin = manager->GetFirstActiveSceneBin();
        s.SavedLastBin = manager->GetLastActiveSceneBin();
        // Nothing but the loading screen is drawn meanwhile.
        (void)manager->SetActiveSceneBins(kLoadingFirstBin, kLoadingLastBin); // cannot fail: fixed bins in range
    }
    ZNSetLoadingProgressStep(&StepHook);
    // A picture not in the data leaves its holder empty: the screen is then not drawn (see the redraw).
    if (Zef3dAppBase::ShowsFrames()) {
        (void)ZNSetGraphicalInstance("Intro.Loading", &s.Picture, kDefaultSceneBin, kResourceKindBitmap);
        (void)ZNSetGraphicalInstance("Intro.Loading3D", &s.Animation, kDefaultSceneBin, kResourceKindBitmap);
    }
    s.StartTime = LoadingScreenNow();
    s.Frame = 0;
    s.FrameSlot = 0;
    s.TriedTextBank = false;
    s.Drawn = false;
    ZNCreateLoadingText();
    s.Up = true;
    ZNRedrawLoadingScreen();
    return S_OK;
}

ZefResult ZNHideLoadingScreen()
{
    LoadingScreenState& s = State();
    if (!s.Shown) {
        ZefReportError("Rendering not initialised\r\n");
        return E_FAIL;
    }
    ZNSetLoadingProgressStep(nullptr);
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    if (manager != nullptr) {
        manager->SetLoadProgressCallback(nullptr);
        (void)manager->SetActiveSceneBins(s.SavedFirstBin, s.SavedLastBin); // the bins it had: in range
    }
    s.Picture.Reset();
    s.Animation.Reset();
    s.Text.Reset();
    s.TipLine1.Reset();
    s.TipLine2.Reset();
    s.TextShown.clear();
    s.TipShown[0].clear();
    s.TipShown[1].clear();
    s.Shown = false;
    s.Up = false;
    return S_OK;
}

ZefResult ZNLoadingScreenStep()
{
    LoadingScreenState& s = State();
    const uint32_t now = LoadingScreenNow();
    // One frame further in each new 50 ms slot: never faster than one per 50 ms, and one (not
    // several) per step when steps come rarely.
    const uint32_t slot = (now - s.StartTime) / kLoadingFrameMs;
    if (slot != s.FrameSlot) {
        s.FrameSlot = slot;
        s.Frame = (s.Frame + 1) % kLoadingFrameCount;
    }
    ZNRedrawLoadingScreen();
    if (Zef3dAppBase* app = ZefGetApp())
        app->PumpMessages();
    if (ZNServicePump pump = ZNGetNetworkPump())
        pump(now);
    if (ZNServicePump pump = ZNGetSelfTestPump())
        pump(now);
    return S_OK;
}

void ZNRedrawLoadingScreen()
{
    LoadingScreenState& s = State();
    if (!s.Picture || !s.Animation)
        return;
    if (!s.Text)
        ZNCreateLoadingText();
    if (s.Tips && !s.TipLine1)
        ZNCreateLoadingTip();
    // Looks only: a picture placed otherwise is still drawn; the frame is below the picture's count.
    (void)s.Picture->SetPosition(-32.0f, 62.0f, 0.0f, false);
    (void)s.Picture->SetScale(64.0f, 32.0f, 0.0f, false);
    (void)s.Animation->SetPosition(64.0f, 62.0f, 0.0f, false);
    (void)s.Animation->SetScale(32.0f, 32.0f, 0.0f, false);
    (void)ZNInstanceAs<XBitmapInstance>(s.Animation)->SetFrame(uint8_t(s.Frame));
    Render();
}

void ZNCreateLoadingText()
{
    LoadingScreenState& s = State();
    const char* text = nullptr;
    if (ZefFailed(ZNGetDataString("Text.Loading", &text))) {
        // The loading bank of the chosen language, once a showing (a bank without the word is not
        // read again at every step); before a language is chosen there is none.
        if (s.TriedTextBank || ZNGetCurrentLanguage() == kLanguageCurrent)
            return;
        s.TriedTextBank = true;
        if (ZefFailed(ZNLoadLoadingLanguageBank(kLanguageCurrent)) || ZefFailed(ZNGetDataString("Text.Loading", &text)))
            return;
    }
    const std::string word = text;
    const float width = TextWidth(FontDescriptor(), word);
    // Never wider than 128 on the screen.
    const float scale =
        kLoadingScreenTextScale * width > kTextMaxWidth ? kTextMaxWidth / width : kLoadingScreenTextScale;
    if (MakeLine(&s.Text, word, scale, -150.0f) != nullptr)
        s.TextShown = word;
}

void ZNCreateLoadingTip()
{
    LoadingScreenState& s = State();
    // A tip other than the last one shown; the draws are bounded however the generator runs.
    uint32_t r = ZefGraphicsRandom() % kLoadingTipCount;
    for (int tries = 0; int32_t(r) == s.LastTipIndex && tries < 64; ++tries)
        r = ZefGraphicsRandom() % kLoadingTipCount;
    if (int32_t(r) == s.LastTipIndex)
        r = (r + 1) % kLoadingTipCount;
    s.LastTipIndex = int32_t(r);
    char name[32];
    ZNFormatString(name, sizeof name, "FETXT.Tip%u", unsigned(r + 1));
    const char* found = nullptr;
    if (ZefFailed(ZNGetDataString(name, &found)))
        return;
    const std::string tip = found;
    XTextDescriptor* font = FontDescriptor();
    const float width = TextWidth(font, tip);
    if (kTipScale * width <= kTipOneLineWidth) {
        if (MakeLine(&s.TipLine1, tip, kTipScale, 5.0f) != nullptr)
            s.TipShown[0] = tip;
        s.TipLine2.Reset();
        s.TipShown[1].clear();
        return;
    }
    // Two lines: the first is the shortest run of whole words wider than 490 at scale 16.
    std::string first, second;
    const size_t scan = tip.size() < kTipScanChars ? tip.size() : kTipScanChars;
    for (size_t i = 0; i < scan; ++i) {
        const bool end = i + 1 == tip.size();
        if (tip[i] != ' ' && !end)
            continue;
        const std::string prefix = tip.substr(0, i + 1);
        if (kTipScale * TextWidth(font, prefix) > kTipSplitWidth) {
            // Past the last blank the whole tip is the first line and nothing is left for the
            // second (the last character is not shown twice).
            first = prefix;
            second = tip[i] == ' ' ? CutUtf8(tip.substr(i), kTipSecondLineMax) : std::string();
            break;
        }
    }
    XTextInstance* line1 = MakeLine(&s.TipLine1, first, kTipScale, 5.0f);
    XTextInstance* line2 = MakeLine(&s.TipLine2, second, kTipScale, -15.0f);
    s.TipShown[0] = line1 != nullptr ? first : "";
    s.TipShown[1] = line2 != nullptr ? second : "";
}
