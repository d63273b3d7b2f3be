// A team's accessories: each edit value ("User.Hat", "User.Glasses", "User.Tash", "User.Gloves")
// holds the name of an accessory record, optionally followed by ":" and the variant, which
// indexes the record's offsets list; a name alone is variant 0.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"

#include <cstdlib>

void TeamControlService::CycleAttachmentVariant(const char* command)
{
    if (command == nullptr || command[0] == '\0')
        return;
    const std::string text = command;
    bool forwards = true;
    size_t end = text.find('+');
    if (end == std::string::npos) {
        end = text.find('-');
        forwards = end == std::string::npos;
    }
    const std::string kind = text.substr(0, end);
    const char* valueName = kind == "Hat"       ? "User.Hat"
                            : kind == "Glasses" ? "User.Glasses"
                            : kind == "Tash"    ? "User.Tash"
                                                : nullptr;
    if (valueName == nullptr) {
        TeamValues::LogLine("ERROR: Unknown tupe of attachment - '" + kind + "'\n");
        return;
    }
    const std::string value = TeamValues::Text(valueName);
    if (value.empty())
        return;
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    // The variant is read as a number of at most nine digits; anything else counts as 0.
    int64_t variant = 0;
    if (colon != std::string::npos) {
        const std::string number = value.substr(colon + 1);
        if (!number.empty() && number.size() <= 9 && number.find_first_not_of("0123456789") == std::string::npos)
            variant = std::atol(number.c_str());
    }
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name.c_str(), &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
        return;
    const int64_t count = static_cast<const ZNFE_GribAttachments*>(record)->m_Offsets.GetCount();
    if (count <= 1)
        return;
    if (forwards)
        variant = variant >= count - 1 ? 0 : variant + 1;
    else
        variant = variant <= 0 ? count - 1 : variant - 1;
    TeamValues::SetText(valueName, (name + ":" + std::to_string(variant)).c_str());
}
