/*
 * Presents several storages as one. Each create or open call clears its result and hands TryEach a
 * small function that makes the same call on a single storage; TryEach picks the order and stops
 * at the first success. The list holds one reference to each storage, taken when it is added and
 * given back on removal or destruction. The writable storage is a plain pointer into that list, so
 * it has to be a member and is cleared when that member leaves.
 */
#include "engine/runtime/io/XMultiStorage.h"

#include "engine/runtime/io/ZefStorage.h"

#include "engine/platform/fs/PlatFolderListing.h"

#include <algorithm>
#include <optional>

ZEF_IMPLEMENT_CLASS(XMultiStorageImpl, ZefNoParent, .Name = "XMultiStorage")

ZEF_BEGIN_INTERFACE_MAP(XMultiStorageImpl)
ZEF_INTERFACE_ENTRY(XMultiStorageImpl, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XMultiStorageImpl, XStorage)
ZEF_INTERFACE_ENTRY(XMultiStorageImpl, XMultiStorage)
ZEF_END_INTERFACE_MAP()

XMultiStorageImpl* XMultiStorageImpl::Create()
{
    return static_cast<XMultiStorageImpl*>(ZefCreateObject<XMultiStorageImpl>(sClass));
}

XMultiStorageImpl::~XMultiStorageImpl()
{
    m_pWritable = nullptr;
    for (XStorage* s : m_Storages)
        s->Release();
}

bool XMultiStorageImpl::Contains(XStorage* storage) const
{
    return std::find(m_Storages.begin(), m_Storages.end(), storage) != m_Storages.end();
}

// The writable storage first when writing, then the list in order (the writable one is not
// asked twice). The first success wins; otherwise the last failure, E_FAIL for no storage.
template <class Attempt> ZefResult XMultiStorageImpl::TryEach(bool writing, bool suppressReports, Attempt attempt)
{
    // With the list A, B, C and B writable, writing tries B, A, C and reading tries A, B, C. The
    // order is a copy, so changes to the list during an attempt do not disturb the loop.
    std::vector<XStorage*> order;
    if (writing && m_pWritable)
        order.push_back(m_pWritable);
    for (XStorage* s : m_Storages)
        if (!(writing && s == m_pWritable))
            order.push_back(s);
    // Hold the storages: an attempt may run code that changes the list.
    for (XStorage* s : order)
        s->AddRef();
    // A name only read is looked up along the list as one lookup: the system is asked once
    // whether a kept folder listing changed, not at every folder.
    std::optional<PlatFolderListingLookup> lookup;
    if (!writing)
        lookup.emplace();
    ZefResult result = E_FAIL;
    for (size_t i = 0; i < order.size(); ++i) {
        // The last storage is never silenced, so a lookup that fails everywhere can still report.
        // The +1 and -1 must stay paired around each attempt, or reports would remain suppressed
        // afterwards.
        bool quiet = suppressReports && i + 1 < order.size();
        if (quiet)
            ZefSuppressOpenFailureReports(+1);
        result = attempt(order[i]);
        if (quiet)
            ZefSuppressOpenFailureReports(-1);
        if (ZefSucceeded(result))
            break;
    }
    // Balances the references taken above. A storage removed from the list during an attempt may
    // be destroyed here.
    for (XStorage* s : order)
        s->Release();
    return result;
}

ZefResult XMultiStorageImpl::CreateStream(const char* path, uint32_t mode, XStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    // Any write bit in the mode puts the writable storage first. Reports are not silenced, unlike
    // in OpenStream.
    return TryEach(mode & kZefOpenWriteBits, false, [&](XStorage* s) { return s->CreateStream(path, mode, stream); });
}

ZefResult XMultiStorageImpl::OpenStream(const char* path, uint32_t mode, XStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    return TryEach(mode & kZefOpenWriteBits, true, [&](XStorage* s) { return s->OpenStream(path, mode, stream); });
}

ZefResult XMultiStorageImpl::CreateStorage(const char* path, XStorage** storage)
{
    if (!storage)
        return E_POINTER;
    *storage = nullptr;
    // Goes by list order alone: the writable storage gets no preference here.
    return TryEach(false, false, [&](XStorage* s) { return s->CreateStorage(path, storage); });
}

ZefResult XMultiStorageImpl::OpenStorage(const char* path, XStorage** storage)
{
    if (!storage)
        return E_POINTER;
    *storage = nullptr;
    return TryEach(false, false, [&](XStorage* s) { return s->OpenStorage(path, storage); });
}

ZefResult XMultiStorageImpl::GetReserved(void** result)
{
    if (result)
        *result = nullptr;
    return E_NOTIMPL;
}
ZefResult XMultiStorageImpl::Reserved()
{
    return E_NOTIMPL;
}
ZefResult XMultiStorageImpl::GetReserved2(void** result)
{
    if (result)
        *result = nullptr;
    return E_NOTIMPL;
}
ZefResult XMultiStorageImpl::Reserved2()
{
    return E_NOTIMPL;
}

ZefResult XMultiStorageImpl::AddStorage(XStorage* storage)
{
    // Adding the object to its own list would make every lookup that reaches it call itself
    // without end. Refusing duplicates lets RemoveStorage drop a storage completely by erasing one
    // entry.
    if (!storage || Contains(storage) || storage == static_cast<XStorage*>(this))
        return E_FAIL;
    storage->AddRef();
    m_Storages.push_back(storage);
    return S_OK;
}

ZefResult XMultiStorageImpl::InsertStorage(XStorage* storage)
{
    if (!storage || Contains(storage) || storage == static_cast<XStorage*>(this))
        return E_FAIL;
    storage->AddRef();
    // The newcomer is now asked first, so its files hide those of the same name further down when
    // reading. The indexes GetStorage takes all move up by one.
    m_Storages.insert(m_Storages.begin(), storage);
    return S_OK;
}

ZefResult XMultiStorageImpl::SetWritableStorage(XStorage* storage)
{
    // No reference is taken, so membership in the list is what keeps the pointer valid.
    if (storage && !Contains(storage))
        return E_FAIL;
    m_pWritable = storage;
    return S_OK;
}

XStorage* XMultiStorageImpl::GetStorage(uint32_t index)
{
    return index < m_Storages.size() ? m_Storages[index] : nullptr;
}

ZefResult XMultiStorageImpl::RemoveStorage(XStorage* storage)
{
    auto it = std::find(m_Storages.begin(), m_Storages.end(), storage);
    if (!storage || it == m_Storages.end())
        return E_FAIL;
    // The list and m_pWritable let go before the Release, which may destroy the storage; code run
    // by its destruction no longer finds it here.
    m_Storages.erase(it);
    if (m_pWritable == storage)
        m_pWritable = nullptr;
    storage->Release();
    return S_OK;
}
