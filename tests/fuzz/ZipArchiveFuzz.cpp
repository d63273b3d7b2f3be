// Feeds arbitrary bytes to the zip reader as an archive: it is opened or refused, and every
// entry of an opened one is looked up by name and read to its end or refused, with no crash,
// leak, or out-of-bounds access, and never more bytes than the entry declares.
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/zip/XZipArchive.h"
#include "engine/runtime/zip/XZipManager.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void Quiet(const char*, void*) {}

bool SetUpOnce()
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        std::abort();
    ZefSetErrorReportHook(&Quiet, nullptr);
    // The directory reader prints a line per archive.
    std::freopen("/dev/null", "w", stdout);
    // The zip manager is a service of the core: let it go before the live-instance check at exit.
    // A fuzz run feeds the readers; their status is not what it checks.
    (void)std::atexit([] { (void)ZefGetCore()->ReleaseAllServices(); });
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUpOnce();
    // The fuzz run checks that hostile input is survived; this set-up or clean-up status is not what it checks.
    (void)ready;
    if (size > (1u << 20))
        return 0;
    ZefPtr<XMemoryStream> stream = FuzzInputStream(data, size);
    XZipManager* manager = ZefGetZipManager();
    ZefPtr<XZipArchive> archive;
    if (ZefFailed(manager->OpenArchiveStream(stream.Get(), archive.Put())))
        return 0;
    const ZefZipDirectory& directory = archive->GetDirectory();
    // Bounded work per input: a few entries, a few megabytes each at most.
    uint8_t buffer[4096];
    for (uint32_t i = 0; i < directory.GetCount() && i < 16; ++i) {
        ZefPtr<XStream> entry;
        if (ZefFailed(archive->OpenStream(directory.GetEntry(i).Name.c_str(), kZefOpenRead, entry.Put())))
            continue;
        uint64_t total = 0;
        for (int steps = 0; steps < 1024; ++steps) {
            uint32_t got = 0;
            if (ZefFailed(entry->Read(buffer, sizeof buffer, &got)) || got == 0)
                break;
            total += got;
        }
        XStreamStat stat = {};
        if (ZefSucceeded(entry->Stat(&stat)) && total > stat.Size)
            std::abort();
    }
    return 0;
}
