/*
 * Defines the room records and searches a room list by exact name, from the front, skipping null
 * entries.
 */
#include "code/brantle/net/records/GSRoom.h"

#include <cstring>

ZN_IMPLEMENT_RECORD_ENUM(RoomTypeEnum, ZN_ROOM_TYPES)
ZN_IMPLEMENT_RECORD(GSRoom, XContainer, ZN_GS_ROOM_FIELDS)
ZN_IMPLEMENT_RECORD(GSRoomList, XContainer, ZN_GS_ROOM_LIST_FIELDS)

GSRoom* GSRoomList::FindByName(const char* name) const
{
    // A null name is compared as the empty text.
    for (uint32_t i = 0; i < m_Rooms.GetCount(); ++i)
        if (m_Rooms[i] != nullptr && std::strcmp(m_Rooms[i]->m_Name.GetText(), name != nullptr ? name : "") == 0)
            return m_Rooms[i];
    return nullptr;
}
