/*
 * Fills the fixed table of control groups and finds groups by name; a name's place in the list is
 * its group's index, and the lookup compares against the copies the constructor made.
 */
#include "code/brantle/flow/ControlGroupTable.h"

#include <cstring>

const char* const ControlGroupTable::kGroupNames[kGroupCount] = {
    "Menu",          "InGame",
    "GribAiming",    "GribFirstPersonAiming",
    "GribMoving",    "GribRoping",
    "UtilityGirder", "Flying",
    "CameraSelect",  "Fire",
    "UtilityFire",   "CrateChuteRelease",
    "Spectator",     "NetworkSpectator",
    "AttractMode",   "ControllerRemoved",
    "ManualCam",     "EFMVMovie",
    "XboxSignIn",
};

void ZNCopyGroupName(char (&field)[ControlGroup::kMaxNameLength + 1], const char* name)
{
    // The zeroed last byte ends a name of 31 characters, for which strncpy writes no terminator.
    std::memset(field, 0, sizeof field);
    if (name != nullptr)
        std::strncpy(field, name, ControlGroup::kMaxNameLength);
}

ControlMapping& ControlGroup::Add(const char* message, int32_t kind)
{
    // Each mapping has its own allocation, so the returned reference stays good when a later Add
    // grows the vector.
    auto mapping = std::make_unique<ControlMapping>();
    mapping->Message = MessageNameHandle(message);
    mapping->Kind = kind;
    Mappings.push_back(std::move(mapping));
    return *Mappings.back();
}

ControlGroupTable::ControlGroupTable()
{
    for (uint32_t i = 0; i < kGroupCount; ++i) {
        ZNCopyGroupName(m_Groups[i].Name, kGroupNames[i]);
        m_Groups[i].Flags = ControlGroup::kAlwaysReport;
    }
    // The names must be filled in first, and each one here must be in kGroupNames, since an index
    // of -1 is not caught.
    for (const char* quiet : {"Menu", "CameraSelect", "Spectator", "NetworkSpectator", "ControllerRemoved"})
        m_Groups[IndexOf(quiet)].Flags &= uint8_t(~ControlGroup::kAlwaysReport);
}

int32_t ControlGroupTable::IndexOf(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (uint32_t i = 0; i < kGroupCount; ++i)
        if (std::strcmp(m_Groups[i].Name, name) == 0)
            return int32_t(i);
    return -1;
}

ControlGroup* ControlGroupTable::Find(const char* name)
{
    const int32_t index = IndexOf(name);
    return index < 0 ? nullptr : &m_Groups[index];
}
