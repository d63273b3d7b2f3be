// The internet lobby's message of the day: a page on the maker's web server by build and
// language, shown in a pop-up. A missing page steps back to English, then to the page without
// the build's folder; the step reached is kept until a page comes, so the next connect starts there.
#include "code/brantle/net/game/NetBrowser.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/NetBrowserSupport.h"
#include "code/brantle/net/lobby/ShownText.h"

#include <cctype>

namespace {

const char* MotdLanguageName(uint32_t language)
{
    static const char* const kMotdLanguages[] = {"English", "American", "Czech",  "French",  "German",
                                                 "Italian", "Japanese", "Polish", "Russian", "Spanish"};
    return language < sizeof kMotdLanguages / sizeof kMotdLanguages[0] ? kMotdLanguages[language] : "English";
}

} // namespace

std::string NetBrowser::MotdAddress() const
{
    std::string address = NetBrowserSharedSettings().MotdAddress;
    if (address.empty())
        return address;
    if (!m_MotdNoVersion)
        address += std::to_string(g_uBuildVersion) + "/";
    address += m_MotdEnglish ? "English" : MotdLanguageName(ZNDataUintOr("SAVE.Language", 0));
    address += ".html";
    for (char& c : address)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return address;
}

void NetBrowser::RequestMotd()
{
    const std::string address = MotdAddress();
    if (address.empty() || !m_Http)
        return;
    const NetBrowserSettings& settings = NetBrowserSharedSettings();
    ZefHttpRequest request;
    request.Url = address;
    request.TimeoutMs = settings.MotdTimeoutMs;
    request.MaxBody = settings.MotdMaxBytes;
    if (!m_Http->Start(request))
        NetBrowserLog("The message of the day cannot be asked for at " + address + "\r\n");
}

void NetBrowser::ThinkHttp()
{
    if (!m_Http || m_Http->GetOutcome() != ZefHttpOutcome::Pending)
        return;
    const ZefHttpOutcome outcome = m_Http->Think();
    if (outcome == ZefHttpOutcome::Pending)
        return;
    const std::string body = m_Http->GetBody();
    m_Http->Stop();
    OnMotdDone(outcome, body);
}

void NetBrowser::OnMotdDone(ZefHttpOutcome outcome, const std::string& body)
{
    if (outcome == ZefHttpOutcome::Ok) {
        m_MotdNoVersion = m_MotdEnglish = false;
        if (body.empty())
            return;
        NetBrowserLog("MOTD received:\r\n" + body + "\r\n");
        SetUpSetText("ZNNET.Display.Motd", ShownAsText(body).c_str()); // the server's text, never a reference
        SetUpBroadcastText("ZNMsg.CreatePopUp", "ZNNETP.DisplayMotd");
        return;
    }
    if (outcome != ZefHttpOutcome::NotFound)
        return;
    // (version, language) -> (version, English) -> (no version, language) -> (no version, English).
    if (!m_MotdNoVersion && !m_MotdEnglish) {
        m_MotdEnglish = true;
        RequestMotd();
    } else if (!m_MotdNoVersion) {
        m_MotdNoVersion = true;
        m_MotdEnglish = false;
        RequestMotd();
    } else {
        m_MotdEnglish = true;
    }
}
