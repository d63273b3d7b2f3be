/*
 * Captures the calling thread's return addresses into a fixed record and later writes them as text
 * or as an HTML table. Capture keeps raw addresses only, so symbol lookup and its cost wait until
 * writing. Both writers load the program's symbols first, then share one formatter and one
 * escaping helper. The crash functions build the same path in the user's state folder, so clearing
 * targets the file that the installed handler is given.
 */
#include "engine/kernel/debug/ZefStackTrace.h"

#include "engine/platform/debug/PlatCodeAddress.h"
#include "engine/platform/debug/PlatCrashReport.h"
#include "engine/platform/debug/PlatDebug.h"
#include "engine/platform/debug/PlatElfSymbols.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/io/XTextStream.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex& TraceLock()
{
    // Built on first use, so a trace written during static initialisation still finds a
    // constructed mutex.
    static std::mutex lock;
    return lock;
}

void WriteText(XTextStream& stream, const char* text, bool escape)
{
    const bool html = stream.GetHtml();
    // The stream's HTML flag decides whether text is escaped; it is set for this one write and put
    // back, so the caller's mode survives.
    stream.SetHtml(escape);
    stream << text;
    stream.SetHtml(html);
}

std::string SymbolText(const void* address)
{
    char text[64];
    PlatCodeSymbol symbol;
    if (!PlatLookUpCodeAddress(address, &symbol)) {
        snprintf(text, sizeof text, "0x%016" PRIxPTR, reinterpret_cast<uintptr_t>(address));
        return text;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (symbol.Symbol != nullptr) {
        std::string name = PlatDemangle(symbol.Symbol);
        // An address exactly at the symbol's start gets no offset; 0x1F bytes in, the name gains
        // "+0x0000001F".
        if (at != symbol.SymbolAddress) {
            snprintf(text, sizeof text, "+0x%08" PRIXPTR, at - symbol.SymbolAddress);
            name += text;
        }
        return name;
    }
    const char* module = symbol.Module != nullptr ? symbol.Module : "";
    if (const char* slash = std::strrchr(module, '/'))
        module = slash + 1;
    // Without a symbol the offset counts from the module's load base, so it stays comparable
    // between runs that load the module elsewhere.
    snprintf(text, sizeof text, "+0x%08" PRIXPTR, at - symbol.ModuleBase);
    return std::string(module) + text;
}

bool AsTable(const XTextStream& stream)
{
    return stream.GetLinks();
}

} // namespace

// Must not be inlined: the return address read below has to be the one into the direct caller.
// Inlined, it would be the caller's own return address and the trace would lose one more frame.
__attribute__((noinline)) void ZefCaptureStackTrace(ZefStackTrace* record, uint32_t framesToSkip)
{
    if (record == nullptr)
        return;
    record->Count = 0;
    // The limit also bounds the buffer: at most 15 + 4096 + 8 = 4119 addresses.
    if (framesToSkip > ZefStackTrace::kMaxSkip) {
        ZefReportErrorF("Stack trace: cannot skip %u frames (at most %u)\n", framesToSkip, ZefStackTrace::kMaxSkip);
        return;
    }
    // The usual few skipped frames fit on the stack; a deep skip gets a buffer of its size.
    constexpr uint32_t kSlack = 8;
    constexpr uint32_t kOnStack = ZefStackTrace::kMaxFrames + 64 + kSlack;
    void* local[kOnStack];
    std::vector<void*> deep;
    const uint32_t capacity = ZefStackTrace::kMaxFrames + framesToSkip + kSlack;
    void** frames = local;
    // The local array holds 15 + 64 + 8 = 87 addresses, so a skip of 64 still fits; a skip of 65
    // needs 88 and takes the vector.
    if (capacity > kOnStack) {
        deep.resize(capacity);
        frames = deep.data();
    }
    const int count = PlatCaptureStack(frames, int(capacity));
    // The frames up to the return into our caller are the capture's own (how many depends on
    // inlining); the trace starts after the caller.
    const void* intoCaller = __builtin_return_address(0);
    uint32_t first = 0;
    while (first < uint32_t(count) && frames[first] != intoCaller)
        ++first;
    // Without the caller's address there is no known starting point, so the trace stays empty.
    if (first == uint32_t(count))
        return;
    // The 1 steps over the return into the caller itself. With a match at index 2 and 3 frames to
    // skip, recording starts at index 6.
    first += 1 + framesToSkip;
    for (uint32_t i = first; i < uint32_t(count) && record->Count < ZefStackTrace::kMaxFrames; ++i) {
        if (frames[i] == nullptr)
            break;
        record->Frames[record->Count++] = frames[i];
    }
}

ZefResult ZefWriteCodeAddress(XTextStream& stream, const void* address)
{
    (void)PlatLoadProgramSymbols(); // once; without them the program's static functions go unnamed
    const bool escape = stream.GetHtml() || stream.GetLinks();
    WriteText(stream, SymbolText(address).c_str(), escape);
    (void)stream.Write("\r\n", 2); // a trace for people: a stream that fails cuts it short
    return S_OK;
}

ZefResult ZefWriteStackTrace(const ZefStackTrace& record, XTextStream& stream)
{
    (void)PlatLoadProgramSymbols(); // as above
    // Held from the table's head to its end, so traces written by two threads to one stream do not
    // mix their rows. The mutex is not recursive: nothing called below may write a trace.
    std::lock_guard<std::mutex> lock(TraceLock());
    const bool table = AsTable(stream);
    // Count is a public field, so it is capped here before it indexes the 15 frames.
    const uint32_t count = record.Count < ZefStackTrace::kMaxFrames ? record.Count : ZefStackTrace::kMaxFrames;
    if (table) {
        static const char head[] = "<TABLE class=stacktrace border=1 cellspacing=0 width='100%'><caption "
                                   "class=stacktrace>Stack Trace</caption><th><tr><td>File<td>Line<td>Symbol</th>";
        (void)stream.Write(head, uint32_t(sizeof head - 1));
    }
    for (uint32_t i = 0; i < count; ++i) {
        const std::string symbol = SymbolText(record.Frames[i]);
        // Source lines need the debug information, which this build does not read.
        if (table) {
            static const char row[] = "<tr><td>Unknown<td>Unknown<td>";
            (void)stream.Write(row, uint32_t(sizeof row - 1));
            // Escaped even when HTML mode is off, since the cell is markup and demangled names can
            // hold "<", ">" and "&".
            WriteText(stream, symbol.c_str(), true);
            (void)stream.Write("</tr>", 5);
        } else {
            WriteText(stream, symbol.c_str(), stream.GetHtml());
            (void)stream.Write("\r\n", 2);
        }
    }
    if (table)
        (void)stream.Write("</table>", 8);
    return S_OK;
}

ZefResult ZefWriteCrashDump(const char* fileName)
{
    if (fileName == nullptr)
        return E_INVALIDARG;
    if (!PlatWriteCrashReportFile(fileName)) {
        ZefReportErrorF("Crash report: cannot create '%s'\n", fileName);
        return E_FAIL;
    }
    return S_OK;
}

ZefResult ZefClearCrashReport()
{
    const std::string folder = ZefUserFolder(ZefUserFolderKind::State);
    if (folder.empty())
        return S_OK; // no folder: no report from before either
    const std::string path = folder + "/" + kZefCrashReportName;
    // A file that was not there counts as success, because the caller only needs it gone.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
        ZefReportErrorF("Crash report: cannot delete the last one '%s'\n", path.c_str());
        return E_FAIL;
    }
    return S_OK;
}

ZefResult ZefInstallCrashDumpFilter()
{
    std::string folder;
    if (ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::State, &folder))) {
        ZefReportErrorF("Crash report: no user folder to write it to\n");
        return E_FAIL;
    }
    const std::string path = folder + "/" + kZefCrashReportName;
    if (!PlatInstallCrashReport(path.c_str())) {
        ZefReportErrorF("Crash report: cannot watch for crashes (report '%s')\n", path.c_str());
        return E_FAIL;
    }
    return S_OK;
}
