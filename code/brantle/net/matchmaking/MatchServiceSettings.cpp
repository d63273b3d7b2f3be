/*
 * Looks up matchmaking settings as text, host name or port, first in the user settings and then in
 * the settings table under a "Matchmaking." prefix. The user settings are read at the first lookup
 * and kept until MatchServiceForgetSettings drops them. The public lookups write their output only
 * on success, so a caller's default survives a missing or malformed setting.
 */
#include "code/brantle/net/matchmaking/MatchServiceSettings.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/base/ZefUserSettings.h"

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<ZefUserSettings>& MatchServiceUserSettings()
{
    static std::unique_ptr<ZefUserSettings> settings;
    return settings;
}

bool MatchServiceLookUp(const char* name, std::string* value)
{
    std::unique_ptr<ZefUserSettings>& user = MatchServiceUserSettings();
    // A failed read leaves an empty object in place, so it is not repeated at each lookup.
    if (user == nullptr) {
        user = std::make_unique<ZefUserSettings>();
        if (ZefFailed(ZefReadUserSettings(user.get())))
            *user = ZefUserSettings{};
    }
    if (user->Get(kMatchServiceSettingsKey, name, value))
        return true;
    const std::string tableName = std::string("Matchmaking.") + name;
    if (const char* text = ZefGetSettingText(tableName.c_str())) {
        *value = text;
        return true;
    }
    return false;
}
} // namespace

bool MatchServiceText(const char* name, std::string* text)
{
    std::string value;
    if (!MatchServiceLookUp(name, &value))
        return false;
    *text = value;
    return true;
}

bool MatchServiceHost(const char* name, std::string* host)
{
    std::string value;
    if (!MatchServiceLookUp(name, &value))
        return false;
    bool usable = !value.empty() && value.size() < 256;
    // The unsigned cast lets bytes from 0x80 up pass; as signed characters they would count as
    // negative.
    for (const char c : value)
        usable = usable && static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
    if (!usable) {
        ZefReportErrorF("Matchmaking: the setting %s is not a host name; the default stays\n", name);
        return false;
    }
    *host = value;
    return true;
}

bool MatchServicePort(const char* name, uint16_t* port)
{
    std::string value;
    if (!MatchServiceLookUp(name, &value))
        return false;
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    // Trailing text is refused: for "80x" end stops at the x.
    if (value.empty() || end == nullptr || *end != '\0' || number < 1 || number > 65535) {
        ZefReportErrorF("Matchmaking: the setting %s is not a port from 1 to 65535; the default stays\n", name);
        return false;
    }
    *port = uint16_t(number);
    return true;
}

void MatchServiceForgetSettings()
{
    MatchServiceUserSettings().reset();
}
