/*
 * Keeps key texts and data values in step in both directions. ShareDataValue adds a key and hooks
 * its data value; a later change arrives in OnSharedValueChanged, which turns the data name back
 * into the key and writes it through the virtual SetStringKey. The other way, ApplyPeerGameKey
 * admits a key from another machine, finds its data value by prefix and stores the text there. The
 * hooks hold this object's address as their context, so they must be let go before it goes away.
 */
#include "code/brantle/net/lobby/GameBrowserKeys.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/runtime/text/XString.h"

#include <cstring>

const char* const GameBrowserKeys::kPrefixes[kPrefixCount] = {"Game.", "Q.", "FE.", "GS.", "Land.", "GM."};

namespace {

// A whole-number or text value as a key holds it; false for every other kind.
bool BrowserKeysValueText(const XDataResource* resource, std::string* text)
{
    switch (resource->GetKind()) {
    case kDRK_Int32:
        *text = std::to_string(resource->GetInt());
        return true;
    // The cast reads the 32 bits as unsigned: a GetInt of -1 becomes "4294967295", not "-1".
    case kDRK_Uint32:
        *text = std::to_string(uint32_t(resource->GetInt()));
        return true;
    case kDRK_String: {
        const auto* value = static_cast<const XString*>(resource->GetValuePtr());
        *text = value != nullptr ? value->GetText() : "";
        return true;
    }
    default:
        return false;
    }
}

// Folds a failed lookup into kDRK_Undefined, so the callers test for one value to learn that no
// data value has the name.
DataResourceKind BrowserKeysKindOf(const char* name)
{
    DataResourceKind kind = kDRK_Undefined;
    return ZefSucceeded(ZNGetDataType(name, &kind)) ? kind : kDRK_Undefined;
}

} // namespace

GameBrowserKeys::GameBrowserKeys()
{
    for (ZefPtr<GSPropertyContainer>& container : m_Containers)
        container = ZefPtr<GSPropertyContainer>(
            static_cast<GSPropertyContainer*>(GSPropertyContainer::sClass.CreateInstance()));
}

GameBrowserKeys::~GameBrowserKeys() = default;

GSPropertyContainer* GameBrowserKeys::GetContainer(int32_t kind) const
{
    // The key kinds double as indexes into m_Containers, so the range check must follow the enum
    // and the array size when a kind is added.
    return kind >= kGameKeys && kind <= kTeamKeys ? m_Containers[kind].Get() : nullptr;
}

ZefResult GameBrowserKeys::GetStringKey(int32_t kind, const char* key, XString* text) const
{
    const GSPropertyContainer* container = GetContainer(kind);
    if (container == nullptr || key == nullptr || text == nullptr)
        return E_FAIL;
    return container->GetKey(key, text);
}

ZefResult GameBrowserKeys::GetIntKey(int32_t kind, const char* key, int32_t* number) const
{
    const GSPropertyContainer* container = GetContainer(kind);
    if (container == nullptr || key == nullptr || number == nullptr)
        return E_FAIL;
    return container->GetIntKey(key, number);
}

ZefResult GameBrowserKeys::SetStringKey(int32_t kind, const char* key, const char* value)
{
    GSPropertyContainer* container = GetContainer(kind);
    GSPropertyList* list = container != nullptr ? container->m_Properties.Get() : nullptr;
    // SetValue is reached only for a key that is already in the list; new keys come in through
    // ShareDataValue.
    if (list == nullptr || key == nullptr || value == nullptr || list->IsKeyMissing(key))
        return E_FAIL;
    return list->SetValue(key, value);
}

ZefResult GameBrowserKeys::SetIntKey(int32_t kind, const char* key, int32_t number)
{
    // Goes through the virtual SetStringKey, so a browser that replaces that one method sees
    // number changes too.
    return SetStringKey(kind, key, std::to_string(number).c_str());
}

ZefResult GameBrowserKeys::ResetGameProperties()
{
    const GSPropertyContainer* container = GetContainer(kGameKeys);
    const GSPropertyList* list = container != nullptr ? container->m_Properties.Get() : nullptr;
    if (list == nullptr)
        return S_FALSE;
    // The walk depends on the order in which keys were added. "hostname" is the first game key
    // RegisterInitialKeys adds, so the keys reset here are those shared before that call. A key
    // "rounds" in front of it would copy "GS.Default.rounds" into "Game.rounds".
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
        XString key;
        XString value;
        if (ZefFailed(list->GetPairAt(i, &key, &value)) || std::strcmp(key.GetText(), "hostname") == 0)
            break;
        const std::string defaultName = std::string("GS.Default.") + key.GetText();
        const std::string gameName = std::string("Game.") + key.GetText();
        // The kind of the default decides how the value is copied. A failure part way returns at
        // once and leaves the keys handled before it already reset.
        switch (BrowserKeysKindOf(defaultName.c_str())) {
        case kDRK_Int32: {
            int32_t number = 0;
            if (ZefFailed(ZNGetDataInt(defaultName.c_str(), &number)) ||
                ZefFailed(ZNSetDataInt(gameName.c_str(), number)))
                return E_FAIL;
            break;
        }
        case kDRK_String: {
            const char* text = nullptr;
            if (ZefFailed(ZNGetDataString(defaultName.c_str(), &text)) ||
                ZefFailed(ZNSetDataString(gameName.c_str(), text)))
                return E_FAIL;
            break;
        }
        default:
            break; // no default for this key
        }
    }
    return S_OK;
}

ZefResult GameBrowserKeys::SetDataValueFromText(const char* dataName, const char* text)
{
    if (dataName == nullptr || text == nullptr)
        return S_FALSE;
    // The stored kind decides how the text is read, not the look of the text: "12abc" gives a
    // number value 12 and a text value "12abc", and "abc" gives a number value 0.
    switch (BrowserKeysKindOf(dataName)) {
    case kDRK_Undefined:
        return S_FALSE;
    case kDRK_Int32:
    case kDRK_Uint32:
        (void)ZNSetDataInt(dataName, LobbyReadWholeNumber(text)); // the kind was checked: it stores
        break;
    case kDRK_String:
        (void)ZNSetDataString(dataName, text);
        break;
    default:
        break;
    }
    return S_OK;
}

ZefResult GameBrowserKeys::ApplyPeerGameKey(const char* key, const char* value)
{
    XString known;
    const GSPropertyContainer* game = GetContainer(kGameKeys);
    // The text read into known is not used; the read only tests membership. S_FALSE means the key
    // is absent, so the comparison has to be with S_OK, as a test for success would let unknown
    // keys pass.
    if (key == nullptr || value == nullptr || game == nullptr || game->GetKey(key, &known) != S_OK)
        return S_FALSE;
    std::string name = key;
    // The name comes from the prefixes alone and the pairs of AddKeyMapping play no part.
    // "hostname" becomes "Game.hostname" if that value exists, else "Q.hostname" is tried, and so
    // on. If the value found is also shared, storing it runs its hook unless the hooks are muted.
    if (FindDataNameForKey(&name) == kDRK_Undefined)
        return S_FALSE;
    return SetDataValueFromText(name.c_str(), value);
}

ZefResult GameBrowserKeys::AddKeyMapping(const char* dataName, const char* key)
{
    // The two lists are parallel, so both must grow together, with null stored as empty text to
    // keep the indexes aligned. Duplicates are kept, and the lookups return the earliest match.
    m_SharedNames.emplace_back(dataName != nullptr ? dataName : "");
    m_SharedKeys.emplace_back(key != nullptr ? key : "");
    return S_OK;
}

ZefResult GameBrowserKeys::KeyToDataName(const char* key, std::string* dataName) const
{
    if (key == nullptr || dataName == nullptr)
        return S_FALSE;
    // An existing data value wins over a mapping of the same text, so the mappings are searched
    // only for keys that name no data value.
    if (BrowserKeysKindOf(key) != kDRK_Undefined) {
        *dataName = key;
        return S_OK;
    }
    for (size_t i = 0; i < m_SharedKeys.size(); ++i) {
        if (m_SharedKeys[i] == key) {
            *dataName = m_SharedNames[i];
            return S_OK;
        }
    }
    return S_FALSE;
}

ZefResult GameBrowserKeys::DataNameToKey(const char* dataName, std::string* key) const
{
    if (dataName == nullptr || key == nullptr)
        return S_FALSE;
    for (size_t i = 0; i < m_SharedNames.size(); ++i) {
        if (m_SharedNames[i] == dataName) {
            *key = m_SharedKeys[i];
            return S_OK;
        }
    }
    return S_FALSE;
}

ZefResult GameBrowserKeys::AddPlainHook(const char* dataName, DataUpdateCallback callback, uintptr_t context)
{
    if (m_HookCount >= kHookCapacity)
        return S_FALSE;
    // The slot is taken before the name is checked, so a null or unknown name uses one up as well,
    // as in ShareDataValue.
    ZefPtr<DataUpdateHook>& slot = m_Hooks[m_HookCount++];
    return dataName != nullptr && BrowserKeysKindOf(dataName) != kDRK_Undefined &&
                   ZNRegisterDataUpdateHook(dataName, callback, context, &slot) == S_OK
               ? S_OK
               : S_FALSE;
}

// Leaves the containers alone: the keys keep their last texts and can still be read and set.
// Resetting the count makes all hook slots available again.
void GameBrowserKeys::ReleaseSharedValues()
{
    m_SharedNames.clear();
    m_SharedKeys.clear();
    for (ZefPtr<DataUpdateHook>& hook : m_Hooks)
        hook.Reset();
    m_HookCount = 0;
}

// With "ZND.Level.Current", an empty default and the key "landscape", this records the pair, hooks
// the data value, reads its present text and adds "landscape" with that text. The result is that
// of adding the key alone; a failed hook does not show in it.
ZefResult GameBrowserKeys::ShareDataValue(int32_t kind, const char* dataName, const char* defaultText, const char* key)
{
    const char* source = dataName != nullptr ? dataName : "";
    const char* name = source;
    if (key != nullptr) {
        (void)AddKeyMapping(source, key);
        name = key;
    }
    // Once the slots are used up the key is still added, but it keeps its first text until someone
    // sets it.
    if (m_HookCount < kHookCapacity) {
        // A value that does not exist takes its slot all the same: it never changes.
        if (source[0] != '\0' && BrowserKeysKindOf(source) != kDRK_Undefined)
            (void)ZNRegisterDataUpdateHook(source, &GameBrowserKeys::OnSharedValueChanged,
                                           reinterpret_cast<uintptr_t>(this), &m_Hooks[m_HookCount]);
        ++m_HookCount;
    }
    std::string value = defaultText != nullptr ? defaultText : "";
    ZefPtr<XDataResource> resource;
    // A default that is not empty wins over the data value, which is then not read at all. A value
    // that is neither a whole number nor text leaves the key empty.
    if (value.empty() && source[0] != '\0' && ZefSucceeded(ZNGetDataResource(source, &resource)) &&
        !BrowserKeysValueText(resource.Get(), &value))
        value.clear();
    GSPropertyContainer* container = GetContainer(kind);
    return container != nullptr ? container->AddKey(name, value.c_str()) : E_FAIL;
}

ZefResult GameBrowserKeys::ShareIntDataValue(int32_t kind, const char* dataName, int32_t defaultNumber, const char* key)
{
    // The number's text is never empty, so the key starts at the default even when the data value
    // holds something else: "seed" starts as "0" and follows the data value from its next change.
    return ShareDataValue(kind, dataName, std::to_string(defaultNumber).c_str(), key);
}

DataResourceKind GameBrowserKeys::StripKeyPrefix(std::string* text)
{
    if (text == nullptr)
        return kDRK_Undefined;
    // The kind has to be looked up before the cut, while the text is still the full data name.
    const DataResourceKind kind = BrowserKeysKindOf(text->c_str());
    for (const char* prefix : kPrefixes) {
        // At most one prefix goes: "Q.Game.x" becomes "Game.x" and is not cut again.
        if (text->compare(0, std::strlen(prefix), prefix) == 0) {
            text->erase(0, std::strlen(prefix));
            break;
        }
    }
    return kind;
}

DataResourceKind GameBrowserKeys::FindDataNameForKey(std::string* key)
{
    if (key == nullptr)
        return kDRK_Undefined;
    // The order of kPrefixes settles a key that exists under several prefixes. The bare key is not
    // tried, so a data value without one of these prefixes is not found.
    for (const char* prefix : kPrefixes) {
        const std::string name = prefix + *key;
        const DataResourceKind kind = BrowserKeysKindOf(name.c_str());
        if (kind != kDRK_Undefined) {
            *key = name;
            return kind;
        }
    }
    return kDRK_Undefined;
}

// Takes 26 of the 35 hook slots, 8 for the player and 18 for the game, when called on fresh keys;
// 9 are left for later shared values and plain hooks. The two game keys with an empty data name
// count too, although they follow nothing.
void GameBrowserKeys::RegisterInitialKeys(uint32_t buildVersion, bool validation)
{
    // Written as signed text, so a version of 3000000000 appears as "-1294967296".
    const std::string version = std::to_string(int32_t(buildVersion));
    const char* val = validation ? "1" : "0";
    // What a missing data value or a full container answers shows as a missing key later.
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"firewall", "0"},
                                      {"profileid", "0"},
                                      {"ipaddress", ""},
                                      {"publicip", ""},
                                      {"privateip", ""},
                                      {"authresponse", ""},
                                      {"gamever", version.c_str()},
                                      {"val", val}})
        (void)ShareDataValue(kLocalPlayerKeys, name, value, nullptr);

    (void)ShareDataValue(kGameKeys, "Game.hostname", "", "hostname");
    (void)ShareDataValue(kGameKeys, "hostport", "5911", nullptr);
    (void)ShareDataValue(kGameKeys, "gamemode", "openstaging", nullptr);
    (void)ShareDataValue(kGameKeys, "ZNNET.Value.TimeStamp", "", "timestamp");
    (void)ShareDataValue(kGameKeys, "firewall", "0", nullptr);
    (void)ShareDataValue(kGameKeys, "publicip", "", nullptr);
    (void)ShareDataValue(kGameKeys, "privateip", "", nullptr);
    (void)ShareDataValue(kGameKeys, "gamever", version.c_str(), nullptr);
    (void)ShareIntDataValue(kGameKeys, "ZNNET.Value.MaxPlayers", 4, "maxplayers");
    (void)ShareIntDataValue(kGameKeys, "Game.NumPlayers", 0, "numplayers");
    (void)ShareDataValue(kGameKeys, "ZNNET.Value.Scheme", "", "scheme");
    (void)ShareDataValue(kGameKeys, "ZND.Level.Current", "", "landscape");
    (void)ShareIntDataValue(kGameKeys, "ZND.Level.Seed", 0, "seed");
    (void)ShareDataValue(kGameKeys, "GameOver.SubGameType", "", "subgametype");
    (void)ShareDataValue(kGameKeys, "", "", "gametype");
    (void)ShareDataValue(kGameKeys, "", "", "mapname");
    (void)ShareDataValue(kGameKeys, "val", val, nullptr);
    (void)ShareDataValue(kGameKeys, "ZNNET.Value.Password", "", "password");
}

int32_t GameBrowserKeys::OnSharedValueChanged(XDataResource* resource, uintptr_t context)
{
    auto* keys = reinterpret_cast<GameBrowserKeys*>(context);
    // A muted change is dropped, not queued: the key keeps its old text after unmuting until the
    // data value changes again.
    if (keys == nullptr || resource == nullptr || keys->m_HooksMuted)
        return 0;
    std::string text;
    if (!BrowserKeysValueText(resource, &text))
        return E_FAIL;
    // A value shared without a key of its own has no mapping and is stored under its data name.
    std::string key = resource->GetName();
    if (keys->DataNameToKey(resource->GetName(), &key) != S_OK)
        key = resource->GetName();
    // The write goes to the game keys whatever kind the value was shared under, and through the
    // virtual call, so a browser's replacement gets to publish it.
    return keys->SetStringKey(kGameKeys, key.c_str(), text.c_str());
}
