#include "engine/kernel/script/ScriptPermissionRules.h"

#include <cstring>

void ScriptPermissionRules::Set(const char* const* rules)
{
    m_Rules.clear();
    for (const char* const* rule = rules; rule != nullptr && *rule != nullptr; ++rule) {
        const char* comma = std::strchr(*rule, ',');
        if (comma == nullptr)
            m_Rules.push_back({*rule, std::string(), false});
        else
            m_Rules.push_back({std::string(*rule, size_t(comma - *rule)), std::string(comma + 1), true});
    }
}

bool ScriptPermissionRules::Denies(const char* name, const char* value) const
{
    if (name == nullptr)
        return false;
    for (const Rule& rule : m_Rules) {
        if (rule.Name != name)
            continue;
        if (!rule.HasValue)
            return true;
        if (value != nullptr && rule.Value == value)
            return true;
    }
    return false;
}
