/*
 * Lets a test see how many registrations are alive and what has been registered so far. Register
 * hands the caller's handle an Entry that raises m_Live when it is made and lowers it when it is
 * destroyed. Each Entry keeps a plain pointer to the registry, so the registry must outlive them.
 */
#pragma once
// An active-object registry for the weapons tests: counts the live registrations and writes down
// what registered.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"

#include <string>
#include <vector>

// Counts the live registrations.
class CountingActiveRegistry : public ZNActiveObjectRegistry
{
public:
    class Entry : public ActiveObjectRegistration
    {
    public:
        Entry(CountingActiveRegistry* registry, const char* description, const char* file, int32_t line)
            : ActiveObjectRegistration(description, file, line), m_Registry(registry)
        {
            ++registry->m_Live;
        }

    protected:
        // The Entry deletes itself, so it must come from new, and the count has to be lowered
        // first because m_Registry is gone after the delete.
        void Destroy() override
        {
            --m_Registry->m_Live;
            delete this;
        }

    private:
        CountingActiveRegistry* m_Registry;
    };

    ZefResult Register(const char* description, const char* file, int32_t line, ActiveObjectHandle* holder) override
    {
        // Descriptions stay after their Entry is destroyed, so this list can be longer than
        // m_Live.
        m_Descriptions.push_back(description);
        holder->Attach(new Entry(this, description, file, line));
        return S_OK;
    }
    uint32_t GetActiveCount() const override { return uint32_t(m_Live); }

    int m_Live = 0;
    std::vector<std::string> m_Descriptions;
};
