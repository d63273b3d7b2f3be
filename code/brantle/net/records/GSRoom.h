#pragma once
// The rooms of the internet lobby (group, title and staging rooms) and their list ("GS.RoomList").
#include "code/brantle/data/records/GameRecord.h"

#define ZN_ROOM_TYPES(VALUE) VALUE(kR_Group) VALUE(kR_Title) VALUE(kR_Staging)
ZN_DECLARE_RECORD_ENUM(RoomTypeEnum, ZN_ROOM_TYPES)

#define ZN_GS_ROOM_FIELDS(FIELD, ARRAY)                                                                                \
    FIELD(0, Type, RoomTypeEnum, kR_Group, kR_Group)                                                                   \
    FIELD(1, Name, XString, "", "")                                                                                    \
    FIELD(2, Tip, XString, "", "")                                                                                     \
    FIELD(3, Id, int32_t, 0, 0)                                                                                        \
    FIELD(4, NumWaiting, uint32_t, 0, 0)                                                                               \
    FIELD(5, MaxWaiting, uint32_t, 0, 0)                                                                               \
    FIELD(6, NumGames, uint32_t, 0, 0)                                                                                 \
    FIELD(7, NumPlaying, uint32_t, 0, 0)

class GSRoom : public XContainer
{
    ZN_DECLARE_RECORD(GSRoom, XContainer, "{4c4ef318-711a-404e-a6dc-e2b325f31f36}", ZN_GS_ROOM_FIELDS)
};

#define ZN_GS_ROOM_LIST_FIELDS(FIELD, ARRAY) ARRAY(0, Rooms, GSRoom*)

class GSRoomList : public XContainer
{
    ZN_DECLARE_RECORD(GSRoomList, XContainer, "{761ad4a3-7969-4241-b855-a992efacc693}", ZN_GS_ROOM_LIST_FIELDS)
public:
    // The first room of exactly that name (an empty name finds only a room named by the empty text).
    GSRoom* FindByName(const char* name) const;
};
