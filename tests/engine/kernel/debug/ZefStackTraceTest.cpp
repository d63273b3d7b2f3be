#include "engine/kernel/debug/ZefStackTrace.h"

#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// Exported (the test program links with its symbols exported) so traces can name them.
extern "C" __attribute__((noinline)) void ZefTraceTestInner(ZefStackTrace* record, uint32_t skip)
{
    ZefCaptureStackTrace(record, skip);
    asm volatile("" ::: "memory");
}

extern "C" __attribute__((noinline)) void ZefTraceTestOuter(ZefStackTrace* record, uint32_t skip)
{
    ZefTraceTestInner(record, skip);
    asm volatile("" ::: "memory");
}

extern "C" __attribute__((noinline)) void ZefCrashTestWriteToProtectedPage()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
    asm volatile("" ::: "memory");
}

namespace {

std::string StreamText(XMemoryStream* stream)
{
    void* buffer = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(stream->GetBuffer(&buffer, &capacity), S_OK);
    return buffer != nullptr ? std::string(static_cast<const char*>(buffer), stream->GetSize()) : std::string();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TemporaryFolder()
{
    char name[] = "/tmp/zef_crash_XXXXXX";
    const char* made = mkdtemp(name);
    return made != nullptr ? made : "";
}

} // namespace

TEST(StackTrace, CaptureStartsAtTheCallerAndSkipsWhatIsAsked)
{
    ZefStackTrace direct;
    ZefTraceTestOuter(&direct, 0);
    ASSERT_GE(direct.Count, 2u);
    ZefStackTrace skipped;
    ZefTraceTestOuter(&skipped, 1);
    ASSERT_GE(skipped.Count, 1u);

    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    XTextStream text(out.Get());
    ASSERT_EQ(ZefWriteStackTrace(direct, text), S_OK);
    const std::string listing = StreamText(out.Get());
    EXPECT_EQ(listing.rfind("ZefTraceTestOuter", 0), 0u) << listing;
    EXPECT_EQ(listing.find("ZefTraceTestInner"), std::string::npos) << listing;
    ZefPtr<XMemoryStream> skippedOut(XMemoryStream::Create());
    XTextStream skippedText(skippedOut.Get());
    EXPECT_EQ(ZefWriteStackTrace(skipped, skippedText), S_OK);
    EXPECT_EQ(StreamText(skippedOut.Get())
                  .rfind("StackTrace_CaptureStartsAtTheCallerAndSkipsWhatIsAsked_Test::TestBody()", 0),
              0u);
    EXPECT_LE(direct.Count, ZefStackTrace::kMaxFrames);
}

TEST(StackTrace, TheDebugPagesGetAnEscapedTable)
{
    ZefStackTrace record;
    record.Count = 2;
    record.Frames[0] = reinterpret_cast<void*>(&ZefTraceTestInner);
    record.Frames[1] = reinterpret_cast<void*>(uintptr_t(0x10)); // outside every module
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    XTextStream text(out.Get());
    text.SetLinks(true);
    ASSERT_EQ(ZefWriteStackTrace(record, text), S_OK);
    const std::string page = StreamText(out.Get());
    EXPECT_EQ(page.rfind("<TABLE class=stacktrace", 0), 0u);
    EXPECT_NE(page.find("<tr><td>Unknown<td>Unknown<td>ZefTraceTestInner</tr>"), std::string::npos) << page;
    EXPECT_NE(page.find("<tr><td>Unknown<td>Unknown<td>0x0000000000000010</tr>"), std::string::npos) << page;
    EXPECT_EQ(page.substr(page.size() - 8), "</table>");
}

TEST(StackTrace, OneCodeAddressIsItsSymbolAndALineEnd)
{
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    XTextStream text(out.Get());
    const char* code = reinterpret_cast<const char*>(&ZefTraceTestOuter);
    EXPECT_EQ(ZefWriteCodeAddress(text, code + 4), S_OK);
    EXPECT_EQ(StreamText(out.Get()), "ZefTraceTestOuter+0x4\r\n");
}

TEST(StackTrace, AReportWrittenNowNamesTheCallers)
{
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/report.txt";
    ASSERT_EQ(ZefWriteCrashDump(path.c_str()), S_OK);
    const std::string report = ReadFile(path);
    EXPECT_EQ(report.rfind("Zef crash report\nsignal 0 (none)", 0), 0u) << report;
    EXPECT_NE(report.find("#0 0x"), std::string::npos);
    EXPECT_EQ(ZefWriteCrashDump((folder + "/missing/report.txt").c_str()), E_FAIL);
    unlink(path.c_str());
    rmdir(folder.c_str());
}

TEST(StackTrace, ACrashInAChildLeavesASymbolisedReportInTheUserFolder)
{
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ZEF_USER_DIR", folder.c_str(), 1);
        if (ZefFailed(ZefInstallCrashDumpFilter()))
            _exit(3);
        ZefCrashTestWriteToProtectedPage();
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string path = folder + "/" + kZefCrashReportName;
    const std::string report = ReadFile(path);
    EXPECT_EQ(report.rfind("Zef crash report\nsignal 11 (SIGSEGV) at address 0x", 0), 0u) << report;
    EXPECT_NE(report.find("(ZefCrashTestWriteToProtectedPage+0x"), std::string::npos) << report;
    unlink(path.c_str());
    rmdir(folder.c_str());
}
