#pragma once
// ScriptPermissionRules: what a level script may not do. Each rule is a name, or a name, a comma
// and a value; a rule matches a use of that name, and a rule with a value only a use whose value
// text is that value ('*' in a rule's value stands for any run of characters, so "SAVE.*" matches
// every value that starts "SAVE."). A matching rule denies the use. Every rule of the list is checked.
#include <string>
#include <vector>

class ScriptPermissionRules
{
public:
    // Copies a null-terminated list of rule texts (null: no rules).
    void Set(const char* const* rules);
    void Clear() { m_Rules.clear(); }
    // value is the use's value as text, or null when the use has none.
    bool Denies(const char* name, const char* value) const;
    size_t GetCount() const { return m_Rules.size(); }

private:
    struct Rule
    {
        std::string Name;
        std::string Value;
        bool HasValue;
    };
    std::vector<Rule> m_Rules;
};
