/*
 * Generates the code for the physics state enum and the Grib record from the header's lists, and
 * answers permission queries through a table that leads from an inventory id to the matching Allow
 * member.
 */
#include "code/brantle/data/match/GribDataContainer.h"

ZN_IMPLEMENT_RECORD_ENUM(ZNGribPhysicsStateEnum, ZN_GRIB_PHYSICS_STATES)
ZN_IMPLEMENT_RECORD(GribDataContainer, XContainer, ZN_GRIB_DATA_FIELDS)

namespace {

using PermissionField = int8_t GribDataContainer::*;

// The table is built at compile time and holds member pointers, not values, so one table serves
// every Grib record. Ids that get no entry stay null, which IsWeaponAllowed turns into 0.
constexpr ZnInventoryFieldTable<PermissionField> kPermissionFields = [] {
    ZnInventoryFieldTable<PermissionField> table;
// Pastes the item name onto m_Allow, so an item in the inventory list without an int8_t Allow
// field in the record stops the build.
#define ZN_PERMISSION_FIELD(id, Name) table.Fields[id] = &GribDataContainer::m_Allow##Name;
    ZN_INVENTORY_IDS(ZN_PERMISSION_FIELD)
    ZN_PERMISSION_FIELD(kUtilityArmour, Armour)
#undef ZN_PERMISSION_FIELD
    return table;
}();

} // namespace

uint8_t GribDataContainer::IsWeaponAllowed(uint32_t id) const
{
    // This test must come before the table is indexed, because an id from kInventorySize on lies
    // outside it.
    if (id >= kInventorySize)
        return 1;
    // The stored value is passed on, not reduced to 0 or 1: the field is signed and the result is
    // not, so a stored -1 comes back as 255. Callers can test for nonzero, but a comparison with 1
    // would miss such values.
    PermissionField field = kPermissionFields[id];
    return field != nullptr ? uint8_t(this->*field) : 0;
}
