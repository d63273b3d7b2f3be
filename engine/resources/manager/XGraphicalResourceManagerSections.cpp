// Sections of the graphical resource manager: loading (loose or from bundles, at once or in the
// background), unloading, and writing bundles.
#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/descriptors/ZefGraphicalSections.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/memory/ZefSecondHeapScope.h"
#include "engine/scene/data/refs/XGraphSet.h"

#include <cstdio>

namespace {

// Moves whole sections of registered descriptors in and out of memory, either loose through each
// descriptor's own Load or out of a bundle, a stored graph set of descriptors. LoadSection does
// this at once, while LoadSectionAsync only queues the section and PollBackgroundLoader reads its
// bundle over several calls; both bundle routes end in BindBundle, which swaps the descriptors it
// read into the name table. The section entry's Loaded flag gates loading and unloading, and its
// InstanceCount tells whether instances still use the section. Failures are marked on the single
// descriptors, so a section can be partly loaded, and the marks are cleared before LoadSection or
// UnloadSection does its work.
const char* const kMismatchLines[4] = {
    "  Different sections\n",
    "  Different types\n",
    "  Resource already loaded\n",
    "  Resource already instanced\n",
};

} // namespace

// Scans the whole name table, skipping empty slots, so each call costs kNameTableSize steps. It
// answers slot numbers rather than pointers because BindBundle may put another descriptor into a
// slot; look the descriptor up again through m_Names.At after a load.
std::vector<uint32_t> XGraphicalResourceManager::SlotsOf(SectionId section) const
{
    std::vector<uint32_t> slots;
    for (uint32_t i = 0; i < kNameTableSize; ++i)
        if (XBaseResourceDescriptor* d = m_Names.At(i); d != nullptr && d->GetSectionId() == section)
            slots.push_back(i);
    return slots;
}

// Folder and file name are joined without a separator, so the folder must end in one. With
// "Bundles/" and "Bundl%03d.zef", section 7 gives "Bundles/Bundl007.zef". A formatted name longer
// than 255 characters is cut off by snprintf.
std::string XGraphicalResourceManager::BundlePathOf(SectionId section) const
{
    // The pattern comes from the program, never from data; it takes the one number.
    char name[256];
    std::snprintf(name, sizeof(name), m_BundlePattern.c_str(), unsigned(section));
    return m_BundleFolder + name;
}

ZefResult XGraphicalResourceManager::SetBundlePath(const char* folder, const char* pattern, bool writeBundles)
{
    m_BundleFolder = folder != nullptr ? folder : "Bundles/";
    if (pattern != nullptr) {
        m_BundlePattern = pattern;
        m_UseBundles = true;
    } else {
        m_BundlePattern = "Bundl%03d.zef";
        m_UseBundles = false;
    }
    m_WriteBundles = writeBundles;
    // Writing wins over reading: bundles are written from LoadLoose, so bundle loading is switched
    // off here even when a pattern was given. The pattern still names the files that are written.
    if (writeBundles)
        m_UseBundles = false;
    return S_OK;
}

void XGraphicalResourceManager::ForgetLoadFailures(SectionId section)
{
    for (uint32_t slot : SlotsOf(section))
        m_Names.At(slot)->SetLoadFailed(false);
}

// The result and the Loaded flag can differ. If 9 of 10 resources load, the caller gets the
// tenth's failure while the section counts as loaded, and a further LoadSection answers E_FAIL
// until UnloadSection has cleared the flag. A section without resources loads successfully when
// loading loose.
ZefResult XGraphicalResourceManager::LoadSection(const SectionId& section)
{
    ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr)
        return E_INVALIDARG;
    if (entry->Loaded)
        return E_FAIL;
    const SectionId s = section;
    // A new attempt: what failed before is tried again.
    ForgetLoadFailures(s);
    // Marked while it loads, so that writing its bundle does not load it again.
    entry->Loaded = 1;
    ZefResult r = S_OK;
    {
        // A section's bulk goes to the second heap first, away from the main heap's long-lived blocks.
        ZefSecondHeapScope bulk;
        r = m_UseBundles ? LoadFromBundle(s) : LoadLoose(s);
    }
    // A section counts as loaded when some of its resources are, also when others failed (they
    // are remembered); a section of which nothing loaded stays loadable.
    entry->Loaded = ZefSucceeded(r) || AnyLoaded(s) ? 1 : 0;
    return r;
}

bool XGraphicalResourceManager::AnyLoaded(SectionId section) const
{
    for (uint32_t slot : SlotsOf(section))
        if (m_Names.At(slot)->IsLoaded())
            return true;
    return false;
}

// Works in two passes, with the optional bundle written between them, so a bundle holds the
// descriptors as they are before PostLoad. BindBundle matches this by running PostLoad itself on
// what it read. One failure does not stop the others, and the last failure is the one returned.
ZefResult XGraphicalResourceManager::LoadLoose(SectionId section)
{
    const std::vector<uint32_t> slots = SlotsOf(section);
    const uint32_t n = uint32_t(slots.size());
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < n; ++i) {
        XBaseResourceDescriptor* d = m_Names.At(slots[i]);
        // What loaded in an earlier, failed attempt stays as it is.
        if (!d->IsLoaded())
            if (const ZefResult r = d->Load(); ZefFailed(r)) {
                d->SetLoadFailed(true);
                result = r;
            }
        if (m_Progress != nullptr)
            m_Progress(i, n);
    }
    // A bundle that cannot be written says why; the section unloads anyway.
    if (m_WriteBundles)
        (void)SaveBundle(section, nullptr);
    for (uint32_t slot : slots) {
        XBaseResourceDescriptor* d = m_Names.At(slot);
        if (const ZefResult r = d->PostLoad(); ZefFailed(r)) {
            // A descriptor that is loaded although its PostLoad failed is not marked, but the
            // failure still reaches the caller.
            if (!d->IsLoaded())
                d->SetLoadFailed(true);
            result = r;
        }
    }
    return result;
}

ZefResult XGraphicalResourceManager::LoadFromBundle(SectionId section)
{
    const std::string path = BundlePathOf(section);
    ZefPtr<ZefObjectBase> root;
    const ZefResult r = ZefBundleReader::LoadNow(path.c_str(), root.Put());
    // Without a readable bundle no entry can be bound, so all descriptors of the section that are
    // not yet loaded get the mark. Those already loaded keep their state.
    if (ZefFailed(r)) {
        // The reader said why; the section's resources are not read again until it is.
        for (uint32_t slot : SlotsOf(section))
            if (XBaseResourceDescriptor* d = m_Names.At(slot); !d->IsLoaded())
                d->SetLoadFailed(true);
        return r;
    }
    return BindBundle(section, root.Get(), path.c_str());
}

// Shared by LoadFromBundle and PollBackgroundLoader. It does not touch the section's Loaded flag;
// both callers' paths set that afterwards, counting a partly bound section as loaded.
ZefResult XGraphicalResourceManager::BindBundle(SectionId section, ZefObjectBase* root, const char* fileName)
{
    ZefPtr<XGraphSet> set;
    if (root == nullptr || ZefFailed(root->QueryInterface(XGraphSet::kIid, set.PutVoid()))) {
        ZefReportErrorF("The bundle '%s' holds no graph set\n", fileName);
        return E_NOINTERFACE;
    }
    ZefResult result = S_OK;
    const uint32_t n = set->GetCount();
    // Entry by entry: one that does not fit or cannot be bound is logged, its registration stays
    // (and is remembered as failed), and the others are bound.
    for (uint32_t i = 0; i < n; ++i) {
        if (m_Progress != nullptr)
            m_Progress(i, n);
        ZefPtr<ZefObjectBase> object;
        XString name;
        ZefGuid type{};
        XResourceDescriptor* answer = nullptr;
        if (ZefFailed(set->GetAt(i, &type, object.Put(), &name)) || !object ||
            ZefFailed(object->QueryInterface(XResourceDescriptor::kIid, reinterpret_cast<void**>(&answer)))) {
            ZefReportErrorF("Bundle entry %u of '%s' is not a resource descriptor\n", unsigned(i), fileName);
            result = E_FAIL;
            continue;
        }
        // QueryInterface handed out a counted reference, which Release gives back once read holds
        // the object. The static_cast is unchecked, so descriptors put into a bundle must derive
        // from XBaseResourceDescriptor.
        ZefPtr<XBaseResourceDescriptor> read(static_cast<XBaseResourceDescriptor*>(answer));
        answer->Release();
        uint32_t slot = 0;
        // The registration is found by the descriptor's own name, not by the entry name stored
        // beside it in the graph set. A bundle can only fill names that are already registered; it
        // never adds new ones.
        if (ZefFailed(m_Names.Lookup(read->GetName(), &slot))) {
            ZefReportErrorF("Bundle contains unrecognised resource: %s\n", read->GetName());
            result = E_FAIL;
            continue;
        }
        XBaseResourceDescriptor* registered = m_Names.At(slot);
        uint32_t mismatches = 0;
        if (registered->GetSectionId() != section || read->GetSectionId() != section)
            mismatches |= 1;
        if (registered->GetKind() != read->GetKind())
            mismatches |= 2;
        if (registered->IsLoaded())
            mismatches |= 4;
        if (registered->GetInstanceCount() != 0)
            mismatches |= 8;
        if (mismatches != 0) {
            ZefReportErrorF("Errors loading resource (%s) from bundle (%s):\n", read->GetName(), fileName);
            for (uint32_t bit = 0; bit < 4; ++bit)
                if (mismatches & (1u << bit))
                    ZefReportError(kMismatchLines[bit]);
            // A registration that is already loaded stays usable, so a refused entry does not mark
            // it as failed.
            if (!registered->IsLoaded())
                registered->SetLoadFailed(true);
            result = E_FAIL;
            continue;
        }
        // The read descriptor first adopts from the registered one and is then post-loaded, and
        // only a full success reaches Replace. Until then the table still holds the registered
        // descriptor, so a failure needs only the read one unloaded and the old one marked.
        ZefResult r = read->Adopt(registered);
        if (ZefSucceeded(r))
            r = read->PostLoad();
        if (ZefFailed(r)) {
            ZefReportErrorF("Resource (%s) from bundle (%s) could not be bound\n", read->GetName(), fileName);
            // Undoing what was bound: unloading cannot fail.
            if (read->IsLoaded())
                (void)read->Unload();
            registered->SetLoadFailed(true);
            result = r;
            continue;
        }
        m_Names.Replace(slot, read.Get());
    }
    return result;
}

// Also called from LoadLoose while its section is still loading. LoadSection has set Loaded by
// then, so the load below is skipped and the two do not call each other endlessly.
ZefResult XGraphicalResourceManager::SaveBundle(const SectionId& section, const char* fileName)
{
    ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr)
        return E_INVALIDARG;
    const SectionId s = section;
    const std::string path = fileName != nullptr ? std::string(fileName) : BundlePathOf(s);
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(XGraphSet::sClass.CreateInstance()));
    if (!set)
        return E_OUTOFMEMORY;
    // A section that cannot be loaded or listed whole is not written: the bundle would lack it.
    if (!entry->Loaded) {
        const ZefResult loaded = LoadSection(s);
        if (ZefFailed(loaded))
            return loaded;
    }
    for (uint32_t slot : SlotsOf(s)) {
        XBaseResourceDescriptor* d = m_Names.At(slot);
        const ZefResult added = set->Add(kBundleEntryType, static_cast<XContainer*>(d), XString(d->GetName()));
        if (ZefFailed(added))
            return added;
    }
    return ZefSaveObject(path.c_str(), set.Get());
}

// Only queues the section; nothing is read until PollBackgroundLoader runs, and Loaded stays 0
// until the bundle has been bound. Background loading goes by BundlePathOf and does not look at
// m_UseBundles, so the section needs a bundle file even when LoadSection would load loose.
ZefResult XGraphicalResourceManager::LoadSectionAsync(const SectionId& section)
{
    ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr)
        return E_INVALIDARG;
    if (entry->Loaded)
        return E_FAIL;
    m_Queue.push_back(section);
    return S_OK;
}

// Advances background loading by one step and returns at once while a read is running. The section
// being read stays at the front of the queue until it is bound or dropped, because the front is
// the only record of which section the reader's result belongs to.
void XGraphicalResourceManager::PollBackgroundLoader()
{
    if (m_Queue.empty() || m_Reader.IsRunning())
        return;
    // m_ReaderStarted tells a finished read that still has to be collected from a reader that was
    // never started. It is cleared first, so each read is collected once.
    if (m_ReaderStarted) {
        m_ReaderStarted = false;
        const SectionId s = m_Queue.front();
        if (ZefSucceeded(m_Reader.Finish())) {
            ZefPtr<ZefObjectBase> root;
            ZefSecondHeapScope bulk; // binding a read bundle loads its section, as LoadSection does
            if (ZefSucceeded(m_Reader.TakeObject(root.Put())) &&
                (ZefSucceeded(BindBundle(s, root.Get(), m_Reader.GetPath().c_str())) || AnyLoaded(s)))
                ZefGetGraphicalSection(s)->Loaded = 1;
            // Once the file was read, the section leaves the queue even if binding failed, as only
            // reading is retried. The attempt count starts again at 0 for the next section.
            m_Queue.pop_front();
            // The counter covers failed reads and failed starts together. With kBundleReadAttempts
            // at 3, two failed reads followed by one failed start drop the section. After a first
            // or second failed read the section stays in front, and the loop below starts it again
            // in this same poll.
            m_ReadAttempts = 0;
        } else if (++m_ReadAttempts >= kBundleReadAttempts) {
            ZefReportErrorF("The bundle '%s' could not be read after %u attempts: section %u is not loaded\r\n",
                            m_Reader.GetPath().c_str(), unsigned(m_ReadAttempts), unsigned(s));
            m_Queue.pop_front();
            m_ReadAttempts = 0;
        }
    }
    // Runs until one read has started, a retry is left for the next poll, or the queue is empty.
    // Dropped sections are passed over here, so one bad bundle does not hold up those behind it.
    while (!m_Queue.empty()) {
        const SectionId s = m_Queue.front();
        const ZefResult r = m_Reader.Start(BundlePathOf(s).c_str());
        if (ZefSucceeded(r)) {
            m_ReaderStarted = true;
            return;
        }
        // Without a worker thread the section is dropped at once, without using up the remaining
        // attempts.
        if (r == ZefBundleReader::kNoWorkerThread) {
            ZefReportError("  Unable to load asynchronous section\n");
        } else if (++m_ReadAttempts < kBundleReadAttempts) {
            return; // tried again at the next poll
        } else {
            ZefReportErrorF("The bundle '%s' could not be read after %u attempts: section %u is not loaded\r\n",
                            BundlePathOf(s).c_str(), unsigned(m_ReadAttempts), unsigned(s));
        }
        m_Queue.pop_front();
        m_ReadAttempts = 0;
    }
}

ZefResult XGraphicalResourceManager::UnloadSection(const SectionId& section)
{
    ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr)
        return E_INVALIDARG;
    const std::vector<uint32_t> slots = SlotsOf(section);
    // An unloaded section is tried afresh at its next load.
    ForgetLoadFailures(section);
    bool anyLoaded = false;
    for (uint32_t slot : slots)
        anyLoaded = anyLoaded || m_Names.At(slot)->IsLoaded();
    // A section whose load failed is not marked, but what did load is unloaded with it.
    if (!entry->Loaded && !anyLoaded)
        return S_OK;
    // Remaining instances are only reported and unloading goes on. Callers that must not disturb
    // instances test InstanceCount first, as UnloadAutoSections and SetSectionAutoUnload do.
    if (entry->InstanceCount != 0)
        ZefReportError("Attempting to unload section when instances still remain!\r\n");
    entry->Loaded = 0;
    ZefResult result = S_OK;
    for (uint32_t slot : slots)
        if (XBaseResourceDescriptor* d = m_Names.At(slot); d->IsLoaded())
            if (const ZefResult r = d->Unload(); ZefFailed(r))
                result = r;
    // Comes after the unloading, since the purge lets go only of files that no resource holds any
    // more.
    PurgeCachedFiles();
    return result;
}

// Unloads single descriptors without instances and keeps those in use. The section's Loaded flag
// stays set even if everything went, so LoadSection keeps answering E_FAIL until UnloadSection is
// called.
ZefResult XGraphicalResourceManager::UnloadUnusedInSection(const SectionId& section)
{
    ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr)
        return E_INVALIDARG;
    if (!entry->Loaded)
        return S_OK;
    ZefResult result = S_OK;
    for (uint32_t slot : SlotsOf(section))
        if (XBaseResourceDescriptor* d = m_Names.At(slot); d->IsLoaded() && d->GetInstanceCount() == 0)
            if (const ZefResult r = d->Unload(); ZefFailed(r))
                result = r;
    PurgeCachedFiles();
    return result;
}

ZefResult XGraphicalResourceManager::UnloadAutoSections()
{
    // Nothing is unloaded while a loading screen shows.
    if (m_Progress != nullptr)
        return S_OK;
    ZefResult result = S_OK;
    for (uint32_t s = 0; s < kSectionCount; ++s) {
        const ZefGraphicalSection* entry = ZefGetGraphicalSection(s);
        // All three conditions must hold: a section with AutoUnload set and one instance left is
        // kept, and goes at a later call once its count is 0.
        if (entry->AutoUnload && entry->Loaded && entry->InstanceCount == 0)
            if (const ZefResult r = UnloadSection(SectionId(s)); ZefFailed(r))
                result = r;
    }
    return result;
}

ZefResult XGraphicalResourceManager::SetSectionAutoUnload(const SectionId& section, bool autoUnload)
{
    ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr)
        return E_INVALIDARG;
    entry->AutoUnload = autoUnload ? 1 : 0;
    // Switching the flag on takes effect immediately for a loaded section without instances,
    // whether or not a progress callback is set. Otherwise the section waits for
    // UnloadAutoSections.
    if (autoUnload && entry->Loaded && entry->InstanceCount == 0)
        return UnloadSection(section);
    return S_OK;
}

// Looks at the instance count alone, so the answer does not tell whether the section is loaded.
ZefResult XGraphicalResourceManager::IsSectionUnused(const SectionId& section, bool* unused)
{
    const ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr || unused == nullptr)
        return E_INVALIDARG;
    *unused = entry->InstanceCount == 0;
    return S_OK;
}

// True also for a section of which only some resources loaded, and already while LoadSection is at
// work on it.
ZefResult XGraphicalResourceManager::IsSectionLoaded(const SectionId& section, bool* loaded)
{
    const ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr || loaded == nullptr)
        return E_INVALIDARG;
    *loaded = entry->Loaded != 0;
    return S_OK;
}

ZefResult XGraphicalResourceManager::SetSectionExplicit(const SectionId& section, bool explicitLoad)
{
    ZefGraphicalSection* entry = ZefGetGraphicalSection(section);
    if (entry == nullptr)
        return E_INVALIDARG;
    entry->Explicit = explicitLoad ? 1 : 0;
    return S_OK;
}

void XGraphicalResourceManager::PurgeCachedFiles()
{
    // Tested here rather than by the callers, so the unload functions above follow the setting
    // too. Descriptors are still unloaded while it is set; only the cached files stay.
    if (m_KeepCachedFiles)
        return;
    if (XResourceManager* files = ZefGetResourceManager())
        (void)files->Purge(false); // purging the file cache cannot fail
}
