#pragma once
// XMultiStorage: searches a list of storages in order, so data is found in the data folder or
// any mounted archive alike. Opens with write bits try the writable storage first.
// XMultiStorage is the interface; XMultiStorageImpl the class (created by its class GUID).
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/object/ZefClass.h"

#include <vector>

class XMultiStorage : public XStorage
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{607E2901-5924-42FA-8B93-511940032BE2}");

    virtual ZefResult GetReserved2(void** result) = 0;
    virtual ZefResult Reserved2() = 0;
    // Appends (with a reference); E_FAIL for null or a storage already in the list.
    virtual ZefResult AddStorage(XStorage* storage) = 0;
    // Inserts first; same checks.
    virtual ZefResult InsertStorage(XStorage* storage) = 0;
    // E_FAIL unless the storage is in the list; null clears.
    virtual ZefResult SetWritableStorage(XStorage* storage) = 0;
    virtual uint32_t GetStorageCount() = 0;
    // Not AddRef'd; null past the end.
    virtual XStorage* GetStorage(uint32_t index) = 0;
    // Releases it (clearing the writable storage when it was that one); E_FAIL when absent.
    virtual ZefResult RemoveStorage(XStorage* storage) = 0;

protected:
    ~XMultiStorage() = default;
};

class XMultiStorageImpl : public ZefObjectBase, public XMultiStorage
{
    ZEF_DECLARE_CLASS(XMultiStorageImpl, ZefNoParent, "{41278E55-9D21-4E74-BEF8-02DA954A772F}")
    ZEF_DECLARE_INTERFACES()

public:
    static XMultiStorageImpl* Create();

    ZefResult CreateStream(const char* path, uint32_t mode, XStream** stream) override;
    // Reports an open failure once: every attempt but the last runs with reports suppressed.
    ZefResult OpenStream(const char* path, uint32_t mode, XStream** stream) override;
    ZefResult CreateStorage(const char* path, XStorage** storage) override;
    ZefResult OpenStorage(const char* path, XStorage** storage) override;
    ZefResult GetReserved(void** result) override;
    ZefResult Reserved() override;
    ZefResult GetReserved2(void** result) override;
    ZefResult Reserved2() override;
    ZefResult AddStorage(XStorage* storage) override;
    ZefResult InsertStorage(XStorage* storage) override;
    ZefResult SetWritableStorage(XStorage* storage) override;
    uint32_t GetStorageCount() override { return uint32_t(m_Storages.size()); }
    XStorage* GetStorage(uint32_t index) override;
    ZefResult RemoveStorage(XStorage* storage) override;

    // The storage that writes are tried in first, or null.
    XStorage* GetWritableStorage() const { return m_pWritable; }

    XMultiStorageImpl() = default;
    ~XMultiStorageImpl() override;

private:
    template <class Attempt> ZefResult TryEach(bool writing, bool suppressReports, Attempt attempt);
    bool Contains(XStorage* storage) const;

    std::vector<XStorage*> m_Storages;
    XStorage* m_pWritable = nullptr; // one of m_Storages, not counted again
};
