#pragma once
// The open key/value lists of the lobbies: a game's descriptive keys ("gametitle", "numplayers",
// "seed" ...) are text pairs rather than fixed fields, so the LAN and internet lobbies can carry
// whatever keys their protocols deliver. Keys and values compare as exact, case-sensitive bytes;
// a list may hold one key twice, and the lookups then see the first pair.
//
// GSSharedPropertiesIndex: a list of key names. GSPropertyPair: one key and its value.
// GSPropertyList: the pairs, in order. GSPropertyContainer: the base of the records that carry
// such a list (a network game); a new one already owns an empty list.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_GS_SHARED_PROPERTIES_INDEX_FIELDS(FIELD, ARRAY) ARRAY(0, Properties, XString)

class GSSharedPropertiesIndex : public XContainer
{
    ZN_DECLARE_RECORD(GSSharedPropertiesIndex, XContainer, "{d7a4bbb5-795b-49bc-b965-3b98a0b61001}",
                      ZN_GS_SHARED_PROPERTIES_INDEX_FIELDS)
};

#define ZN_GS_PROPERTY_PAIR_FIELDS(FIELD, ARRAY)                                                                       \
    FIELD(0, Key, XString, "", "")                                                                                     \
    FIELD(1, Value, XString, "", "")

class GSPropertyPair : public XContainer
{
    ZN_DECLARE_RECORD(GSPropertyPair, XContainer, "{2f3544a9-a4df-4f06-b7d6-67dfffd00189}", ZN_GS_PROPERTY_PAIR_FIELDS)
};

#define ZN_GS_PROPERTY_LIST_FIELDS(FIELD, ARRAY) ARRAY(0, Properties, GSPropertyPair*)

class GSPropertyList : public XContainer
{
    ZN_DECLARE_RECORD(GSPropertyList, XContainer, "{ca04be79-0fc0-47ba-b216-ee20bfaba74f}", ZN_GS_PROPERTY_LIST_FIELDS)
public:
    // Appends a new pair with copies of the texts, without looking for the key; the new pair
    // (held by the list), or null when it could not be made.
    GSPropertyPair* AddPair(const char* key, const char* value);
    // Replaces the value of the first pair of the key, or appends a pair. S_OK (E_FAIL only when
    // a pair could not be made).
    ZefResult SetValue(const char* key, const char* value);
    // S_OK and the value of the first pair of the key; S_FALSE, value untouched, when none has it.
    ZefResult FindValue(const char* key, XString* value) const;
    // 0 when a pair has the key, 1 when none does.
    int IsKeyMissing(const char* key) const;
    // Removes the first pair of the key: S_OK; S_FALSE when none has it.
    ZefResult RemovePair(const char* key);
    // The key and value of pair index: S_OK; E_FAIL when index is not below the count.
    ZefResult GetPairAt(uint32_t index, XString* key, XString* value) const;
    uint32_t GetCount() const { return m_Properties.GetCount(); }

private:
    // The position of the first pair of the key, or the count when none has it.
    uint32_t FindKey(const char* key) const;
};

#define ZN_GS_PROPERTY_CONTAINER_FIELDS(FIELD, ARRAY)                                                                  \
    FIELD(0, Properties, ZnRecordRef<GSPropertyList>, nullptr, nullptr)

class GSPropertyContainer : public XContainer
{
    ZN_DECLARE_RECORD(GSPropertyContainer, XContainer, "{5a41f332-6523-41c7-b335-867067ec6107}",
                      ZN_GS_PROPERTY_CONTAINER_FIELDS)
public:
    // A new container owns a new, empty list.
    GSPropertyContainer();

    // Gives the container a new empty list, letting go of the old one. E_OUTOFMEMORY when the
    // list could not be made (the container then has none).
    ZefResult CreateList();
    // AddPair; E_FAIL when the key or text is missing or the pair could not be made.
    ZefResult AddKey(const char* key, const char* text);
    // The same with the number as signed decimal text.
    ZefResult AddIntKey(const char* key, int32_t number);
    // SetValue and its answer.
    ZefResult SetKey(const char* key, const char* text);
    ZefResult SetIntKey(const char* key, int32_t number);
    // FindValue and its answer (S_FALSE when the key is missing).
    ZefResult GetKey(const char* key, XString* text) const;
    // The value as a signed decimal number (leading blanks and trailing text ignored, clamped to
    // 32 bits): S_OK; 0 and S_FALSE when the key is missing.
    ZefResult GetIntKey(const char* key, int32_t* number) const;
    // True unless the value is exactly "0": S_OK; true and S_FALSE when the key is missing.
    ZefResult GetBoolKey(const char* key, bool* flag) const;

private:
    // The list, made now when the container has none.
    GSPropertyList* List();
};

// Item index of a list record whose first field is an array of references (PlayerList,
// GSNetworkGameList, GSRoomList, GSPropertyList, GSProfileList, GSTeamList); null when the
// record is null or has no such field, or the index is not below the count.
XContainer* GetListItem(const XContainer* list, uint32_t index);
