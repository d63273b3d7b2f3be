#pragma once
// The two handlers a bank load installs into the object reader: the class resolver, which
// reports classes the program does not know, and the read listener, which reports fields the
// file and the class disagree on and values that could not be read as written. Both report
// into the manager's load status; reading goes on.
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/object/ZefCore.h"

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

private:
    XDataResourceManager* m_pManager;
};
