#pragma once
// The keys a game browser describes its game and its player with: text pairs in three key
// containers (kind 0 the hosted game, 1 the local player, 2 the teams, which nothing fills), some
// of them mirrors of shared data values. A shared value's update hook writes each change into its
// key through SetStringKey, which a browser replaces to publish the change to the other players:
//
//   keys.RegisterInitialKeys(g_uBuildVersion, validation);   // the standard keys, in order
//   keys.ShareDataValue(kGameKeys, "ZND.Level.Current", "", "landscape");
//   (void)ZNSetDataString("ZND.Level.Current", "Valley");    // "landscape" is now "Valley"
//
// Keys arriving from other machines find their data value by the data-name prefixes ("Game.",
// "Q.", "FE.", "GS.", "Land.", "GM.", tried in that order). Their numbers are read without
// overflow: a peer's text is never trusted to fit. Main thread only.
#include "code/brantle/net/records/GSPropertyList.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/dataresources/DataUpdateHook.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class XDataResource;

class GameBrowserKeys
{
public:
    enum KeyKind : int32_t
    {
        kGameKeys = 0,
        kLocalPlayerKeys = 1,
        kTeamKeys = 2,
    };
    static constexpr uint32_t kHookCapacity = 35;
    static constexpr size_t kPrefixCount = 6;
    static const char* const kPrefixes[kPrefixCount];

    GameBrowserKeys();
    virtual ~GameBrowserKeys();
    GameBrowserKeys(const GameBrowserKeys&) = delete;
    GameBrowserKeys& operator=(const GameBrowserKeys&) = delete;

    // The container of the kind; null for another kind.
    GSPropertyContainer* GetContainer(int32_t kind) const;

    // The key's value: S_OK; S_FALSE, output untouched, when absent; E_FAIL for an unknown kind.
    ZefResult GetStringKey(int32_t kind, const char* key, XString* text) const;
    // The same read as a decimal number (0 when the key is absent; clamped to 32 bits).
    ZefResult GetIntKey(int32_t kind, const char* key, int32_t* number) const;
    // Changes a key that exists; E_FAIL, changing nothing, for a key never added or an unknown kind.
    virtual ZefResult SetStringKey(int32_t kind, const char* key, const char* value);
    // SetStringKey with the number as signed decimal text.
    virtual ZefResult SetIntKey(int32_t kind, const char* key, int32_t number);

    // Each game key before "hostname" takes its "GS.Default.<key>" value into "Game.<key>";
    // S_FALSE without game keys, E_FAIL when a read or write fails.
    ZefResult ResetGameProperties();
    // A whole-number data value takes the text's number, a text value the text, other kinds are
    // left alone (S_OK); S_FALSE when no data value has the name.
    static ZefResult SetDataValueFromText(const char* dataName, const char* text);

    ZefResult AddKeyMapping(const char* dataName, const char* key);
    // The key itself when a data value has its name, else the data name mapped to it; S_FALSE
    // when neither (output untouched).
    ZefResult KeyToDataName(const char* key, std::string* dataName) const;
    // The key mapped to the data name; S_FALSE and the output untouched when none is.
    ZefResult DataNameToKey(const char* dataName, std::string* key) const;

    // Adds a key that mirrors the data value: under the key given (mapped to the data name), or
    // under the data name without one; its value the default text, or the data value's own when
    // the default is empty. The first kHookCapacity shared values follow later changes.
    ZefResult ShareDataValue(int32_t kind, const char* dataName, const char* defaultText, const char* key);
    ZefResult ShareIntDataValue(int32_t kind, const char* dataName, int32_t defaultNumber, const char* key);

    // A key of the game being joined, as its host sent it: only a key this browser describes its
    // own game by reaches the data value that FindDataNameForKey finds for it, so a peer cannot
    // reach the player's login or any other value under the prefixes. S_FALSE for any other key.
    ZefResult ApplyPeerGameKey(const char* key, const char* value);

    // The kind of the data value named by the text (kDRK_Undefined for none); a leading prefix
    // is cut from the text.
    static DataResourceKind StripKeyPrefix(std::string* text);
    // The first prefix + key that names a data value replaces the key; its kind, or
    // kDRK_Undefined and the key unchanged.
    static DataResourceKind FindDataNameForKey(std::string* key);

    // The local player's keys, then the game's, in the lobbies' standard order. The version and
    // the turn-end validation flag are this build's.
    void RegisterInitialKeys(uint32_t buildVersion, bool validation);

    // A plain update hook on the data value in the next free hook slot (none once they are used
    // up); it lives as long as these keys. S_FALSE when no slot or no such value was left.
    ZefResult AddPlainHook(const char* dataName, DataUpdateCallback callback, uintptr_t context);

    // Lets go of every hook and key mapping: no data value is followed any more.
    void ReleaseSharedValues();

    // While muted, changes of shared data values do not reach the keys.
    void SetHooksMuted(bool muted) { m_HooksMuted = muted; }
    bool AreHooksMuted() const { return m_HooksMuted; }
    uint32_t GetHookCount() const { return m_HookCount; }

private:
    static int32_t OnSharedValueChanged(XDataResource* resource, uintptr_t context);

    ZefPtr<GSPropertyContainer> m_Containers[3];
    ZefPtr<DataUpdateHook> m_Hooks[kHookCapacity];
    uint32_t m_HookCount = 0;
    std::vector<std::string> m_SharedNames;
    std::vector<std::string> m_SharedKeys;
    bool m_HooksMuted = false;
};
