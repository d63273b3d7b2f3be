#pragma once
// The two handlers a bank load installs into the object reader: the class resolver, which
// reports classes the program does not know, and the read listener, which reports fields the
// file and the class disagree on and values that could not be read as written. Both report
// into the manager's load status; reading goes on. The listener also notes which objects were
// read whole.
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/object/ZefCore.h"

#include <unordered_set>

class XDataResourceManager;

class XDataBankReadHandlers final : public ZefClassRegistry, public XObjectReadListener
{
public:
    explicit XDataBankReadHandlers(XDataResourceManager* manager) : m_pManager(manager) {}

    // Owned by the manager: counting does nothing.
    ZefResult QueryInterface(const ZefGuid& iid, void** out) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    ZefClass* FindClass(const ZefGuid& guid) override;
    ZefClass* FindClassByName(const char* name) override;

    void ObjectRead(uint32_t index, ZefObjectBase* object) override;
    void ExtraField(ZefObjectBase* object, const char* name, const char* valueText) override;
    void MissingField(ZefObjectBase* object, const char* name) override;
    void ValueNotRead(ZefObjectBase* object, const char* name, const char* valueText) override;

    // The objects whose records were read whole since the last call (a file read in part has
    // others, which hold no values of the file).
    void ForgetReadObjects() { m_Read.clear(); }
    bool WasRead(ZefObjectBase* object) const { return m_Read.count(object) != 0; }

private:
    XDataResourceManager* m_pManager;
    std::unordered_set<ZefObjectBase*> m_Read;
};
