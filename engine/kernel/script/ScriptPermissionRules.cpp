/*
 * Set splits each rule text once into copied strings, and Denies then compares a use with the
 * stored rules, stopping at the first match, so rule order never changes the answer.
 */
#include "engine/kernel/script/ScriptPermissionRules.h"

#include <cstring>

void ScriptPermissionRules::Set(const char* const* rules)
{
    m_Rules.clear();
    for (const char* const* rule = rules; rule != nullptr && *rule != nullptr; ++rule) {
        // Only the first comma splits: "A,B,C" gives name "A" and value "B,C".
        const char* comma = std::strchr(*rule, ',');
        if (comma == nullptr)
            m_Rules.push_back({*rule, std::string(), false});
        else
            m_Rules.push_back({std::string(*rule, size_t(comma - *rule)), std::string(comma + 1), true});
    }
}

namespace {

// A rule value may hold '*', which stands for any run of characters (none included).
bool GlobMatches(const char* pattern, const char* text)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == *text) {
            ++pattern;
            ++text;
        } else if (star != nullptr) {
            // The latest '*' takes one more character and matching restarts after it: "*ab" on
            // "aab" fails at the second 'a', then matches from there.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

} // namespace

bool ScriptPermissionRules::Denies(const char* name, const char* value) const
{
    if (name == nullptr)
        return false;
    for (const Rule& rule : m_Rules) {
        if (rule.Name != name)
            continue;
        if (!rule.HasValue)
            return true;
        // A use without a value passes even a rule whose value is "*".
        if (value != nullptr && GlobMatches(rule.Value.c_str(), value))
            return true;
    }
    return false;
}
