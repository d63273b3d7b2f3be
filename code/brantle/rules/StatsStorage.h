#pragma once
// A statistics storage: a child task of the statistics collector bound to one named data value
// ("RoundStats", "MatchShots", ...), which the front end, the awards and the save game read. The
// kinds of storage add the operations on their record; results 0 done, 1 not done.
// Main thread only.
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <string>

// An edit of a storage's record that runs the value's hooks when it ends.
struct StatsEdit : DataResourceEdit
{
    ~StatsEdit() { (void)EndEdit(); } // the hooks' result concerns the watchers, not the storage
};

class StatsStorage : public Entity
{
    ZEF_DECLARE_CLASS(StatsStorage, Entity, "{ffef81f0-daaa-4e22-a175-bf8a071caf88}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    // Stores the name and binds the data value of that name.
    virtual ZefResult SetName(const char* name);
    virtual ZefResult Reserved1() { return E_NOTIMPL; }
    virtual ZefResult Reserved2() { return E_NOTIMPL; }
    virtual ZefResult Reserved3() { return E_NOTIMPL; }
    // Appends a text form of the content.
    virtual ZefResult Dump(std::string*) { return E_NOTIMPL; }
    // Receives the log file name; the figures are not written to files.
    virtual int32_t WriteLog(const char*) { return 0; }
    virtual ZefResult Reset() { return E_NOTIMPL; }

    const XString& GetName() const { return m_Name; }

protected:
    // The bound record for changing, when it is of the class; null otherwise. The edit ends
    // with the guard.
    template <class Record> Record* Edit(DataResourceEdit* guard) const
    {
        if (!m_Value)
            return nullptr;
        XContainer* record = m_Value->BeginEdit(guard);
        if (record == nullptr || record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&Record::sClass))
            return nullptr;
        return static_cast<Record*>(record);
    }

    ZefPtr<XDataResource> m_Value;
    XString m_Name;
};
