/*
 * Reads and writes item delays by inventory id without a switch. A table built at compile time
 * maps an id to a pointer to the matching member; GetDelay and SetDelay look the member up there
 * and apply it to their own object. Clear works from the field list instead, so it also reaches
 * the fields that have no inventory id. The table is constant and shared by all WeaponDelays
 * objects, while the delays themselves live in each object.
 */
#include "code/brantle/data/weapons/WeaponDelays.h"

ZN_IMPLEMENT_RECORD(WeaponDelays, XContainer, ZN_WEAPON_DELAYS_FIELDS)

namespace {

using DelayField = uint8_t WeaponDelays::*;

// Stores pointers to members and no delays, which is why one constant table can serve every
// object. Since the lambda runs at compile time, there is no start-up order to respect before the
// first lookup.
constexpr ZnInventoryFieldTable<DelayField> kDelayFields = [] {
    // Entries that the list below does not assign keep what default construction gives them. That
    // has to be null, because GetDelay and SetDelay both take null to mean an id without a field.
    ZnInventoryFieldTable<DelayField> table;
// For the name Bazooka this becomes table.Fields[id] = &WeaponDelays::m_Bazooka. A name in
// ZN_INVENTORY_IDS that has no field here stops the build, whereas a field missing from
// ZN_INVENTORY_IDS gives no error and simply cannot be reached by id.
#define ZN_DELAY_FIELD(id, Name) table.Fields[id] = &WeaponDelays::m_##Name;
    ZN_INVENTORY_IDS(ZN_DELAY_FIELD)
#undef ZN_DELAY_FIELD
    return table;
}();

} // namespace

// A result of 0 means either that the item is free to use or that the id has no field, so a caller
// that must tell these apart needs another check.
uint8_t WeaponDelays::GetDelay(uint32_t id) const
{
    // Reads through the table's own index operator and not its Fields array, since id comes
    // unchecked from the caller; the null test below relies on that operator giving null for an id
    // outside the table.
    DelayField field = kDelayFields[id];
    return field != nullptr ? this->*field : 0;
}

// The cast keeps the delay modulo 256: 255 stays 255, 256 becomes 0 and so frees the item, and 300
// becomes 44. A caller whose count may exceed 255 has to limit it first.
void WeaponDelays::SetDelay(uint32_t id, uint32_t delay)
{
    if (DelayField field = kDelayFields[id])
        this->*field = uint8_t(delay);
}

// Goes through every row of the field list, including the four fields without an inventory id,
// which SetDelay could not reset. With Bazooka at 2, LowGravity at 1 and Flood at 3, the result is
// 0, 0 and 3.
void WeaponDelays::Clear()
{
    // Has to be read before the assignments below, which zero m_Flood along with the rest; the
    // last line then puts it back. This way the generated code needs no exception for one row.
    const uint8_t flood = m_Flood;
// The variadic tail absorbs the type and the listed values, so the same macro can take a
// five-argument FIELD row or a three-argument ARRAY row. Each row becomes a plain assignment such
// as m_Bazooka = 0, whatever values the row lists.
#define ZN_CLEAR_FIELD(index, Name, ...) m_##Name = 0;
    // The macro is passed for both parameters because the list expects two; the table has no ARRAY
    // rows at present, so only the first is expanded.
    ZN_WEAPON_DELAYS_FIELDS(ZN_CLEAR_FIELD, ZN_CLEAR_FIELD)
#undef ZN_CLEAR_FIELD
    m_Flood = flood;
}
