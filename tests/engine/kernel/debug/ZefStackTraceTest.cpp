#include "engine/kernel/debug/ZefStackTrace.h"

#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefThread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The sanitizer build would give every thread a signal stack of its own and hide a thread the
// engine left without one; this program checks that the engine gives them.
extern "C" const char* __asan_default_options()
{
    return "use_sigaltstack=0";
}

// Recurses until the stack runs out.
extern "C" __attribute__((noinline)) int ZefCrashTestOverflowStack(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    // Read through a volatile, so the compiler cannot see that it never stops.
    static volatile bool deeper = true;
    return deeper ? ZefCrashTestOverflowStack(depth + 1) + frame[0] : frame[0];
}

// Recurses depth levels, then captures with the skip.
extern "C" __attribute__((noinline)) void ZefTraceTestDeep(ZefStackTrace* record, uint32_t depth, uint32_t skip)
{
    if (depth == 0)
        ZefCaptureStackTrace(record, skip);
    else
        ZefTraceTestDeep(record, depth - 1, skip);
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

// Not exported: the program's own symbol table names it, readable.
static __attribute__((noinline)) void TraceTestStatic(ZefStackTrace* record)
{
    ZefTraceTestInner(record, 0);
    asm volatile("" ::: "memory");
}

TEST(StackTrace, StaticFunctionsAreNamedToo)
{
    ZefStackTrace record;
    TraceTestStatic(&record);
    ASSERT_GE(record.Count, 1u);
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    XTextStream text(out.Get());
    ASSERT_EQ(ZefWriteStackTrace(record, text), S_OK);
    const std::string listing = StreamText(out.Get());
    EXPECT_EQ(listing.rfind("TraceTestStatic(ZefStackTrace*)+0x", 0), 0u) << listing;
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
    EXPECT_EQ(StreamText(out.Get()), "ZefTraceTestOuter+0x00000004\r\n");
    // At the symbol's start the name stands alone.
    ZefPtr<XMemoryStream> start(XMemoryStream::Create());
    XTextStream startText(start.Get());
    EXPECT_EQ(ZefWriteCodeAddress(startText, code), S_OK);
    EXPECT_EQ(StreamText(start.Get()), "ZefTraceTestOuter\r\n");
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

// A new run clears the report the last one left (a link at its name goes, not what it names);
// with none there, there is nothing to do.
TEST(StackTrace, TheLastRunsReportIsClearedAtTheStart)
{
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string report = folder + "/" + kZefCrashReportName;
    const std::string kept = folder + "/kept.txt";
    {
        std::ofstream(kept) << "precious";
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ZEF_USER_DIR", folder.c_str(), 1);
        std::ofstream(report) << "old crash";
        if (ZefClearCrashReport() != S_OK || access(report.c_str(), F_OK) == 0)
            _exit(3);
        if (ZefClearCrashReport() != S_OK) // none left: nothing to do
            _exit(4);
        if (symlink(kept.c_str(), report.c_str()) != 0 || ZefClearCrashReport() != S_OK ||
            access(report.c_str(), F_OK) == 0 || access(kept.c_str(), F_OK) != 0)
            _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unlink(kept.c_str());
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
    // The offset as the stack traces write it: eight upper-case hexadecimal digits.
    const size_t offset = report.find("(ZefCrashTestWriteToProtectedPage+0x");
    if (offset != std::string::npos) {
        const std::string digits = report.substr(offset + 36, 9);
        EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), 8u) << report;
        EXPECT_EQ(digits.back(), ')') << report;
    }
    unlink(path.c_str());
    rmdir(folder.c_str());
}

namespace {

// Runs crash in a child whose user folder is folder, with its standard error output going to
// folder/stderr.txt; answers how the child ended.
template <class Crash> int CrashInChild(const std::string& folder, Crash crash)
{
    return RunInChild(20, [&] {
        const int err = open((folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            dup2(err, 2);
        setenv("ZEF_USER_DIR", folder.c_str(), 1);
        if (ZefFailed(ZefInstallCrashDumpFilter()))
            return 3;
        crash();
        return 4;
    });
}

void RemoveFolder(const std::string& folder)
{
    std::system(("rm -rf '" + folder + "'").c_str());
}

} // namespace

// A link at the report's name is replaced, never written through; a pipe there is replaced
// too, instead of holding the dying program for good.
TEST(StackTrace, TheReportReplacesALinkOrAPipeAtItsName)
{
    for (const char* what : {"link", "pipe"}) {
        const std::string folder = TemporaryFolder();
        ASSERT_FALSE(folder.empty());
        const std::string report = folder + "/" + kZefCrashReportName;
        const std::string victim = folder + "/victim.txt";
        {
            std::ofstream(victim) << "precious";
        }
        if (std::string(what) == "link")
            ASSERT_EQ(symlink(victim.c_str(), report.c_str()), 0);
        else
            ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
        const int code = CrashInChild(folder, [] { ZefCrashTestWriteToProtectedPage(); });
        EXPECT_EQ(code, 128 + SIGSEGV) << what << (code == kChildTimedOut ? ": the report waited" : "");
        EXPECT_EQ(ReadFile(victim), "precious") << what;
        struct stat st = {};
        ASSERT_EQ(lstat(report.c_str(), &st), 0) << what;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << what;
        EXPECT_EQ(ReadFile(report).rfind("Zef crash report\nsignal 11 (SIGSEGV)", 0), 0u) << what;
        RemoveFolder(folder);
    }
}

// A folder at the report's name is left alone; the dying program says it has no report.
TEST(StackTrace, AFolderAtTheReportsNameIsLeftAlone)
{
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string report = folder + "/" + kZefCrashReportName;
    ASSERT_EQ(mkdir(report.c_str(), 0700), 0);
    const int code = CrashInChild(folder, [] { ZefCrashTestWriteToProtectedPage(); });
    EXPECT_EQ(code, 128 + SIGSEGV);
    struct stat st = {};
    ASSERT_EQ(lstat(report.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    const std::string said = ReadFile(folder + "/stderr.txt");
    EXPECT_NE(said.find("Zef crash report: cannot write " + report), std::string::npos) << said;
    RemoveFolder(folder);
}

// A report that cannot be written in full (a full disk; here the file-size limit) says so on
// the standard error output.
TEST(StackTrace, AReportThatCannotBeWrittenSaysSo)
{
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const int code = CrashInChild(folder, [] {
        signal(SIGXFSZ, SIG_IGN);
        // Room for the report's first lines and for the line on the error output (a file
        // here, under the same limit), not for the whole report.
        rlimit limit = {120, 120};
        setrlimit(RLIMIT_FSIZE, &limit);
        ZefCrashTestWriteToProtectedPage();
    });
    EXPECT_EQ(code, 128 + SIGSEGV);
    const std::string said = ReadFile(folder + "/stderr.txt");
    EXPECT_NE(said.find(std::string("Zef crash report: cannot write ") + folder + "/" + kZefCrashReportName),
              std::string::npos)
        << said;
    RemoveFolder(folder);
}

namespace {

// The names in folder other than the report and the captured error output.
std::vector<std::string> OtherFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != kZefCrashReportName && name != "stderr.txt")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

} // namespace

// The name holds a whole report at every moment: a report cut short by a full disk leaves the
// previous one as it was and no part of itself behind; one written whole replaces it.
TEST(StackTrace, AReportCutShortKeepsThePreviousOne)
{
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const std::string report = folder + "/" + kZefCrashReportName;
    {
        std::ofstream(report) << "the previous report\n";
    }
    const int cut = CrashInChild(folder, [] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {120, 120};
        setrlimit(RLIMIT_FSIZE, &limit);
        ZefCrashTestWriteToProtectedPage();
    });
    EXPECT_EQ(cut, 128 + SIGSEGV);
    EXPECT_EQ(ReadFile(report), "the previous report\n");
    EXPECT_EQ(OtherFiles(folder), std::vector<std::string>{});

    const int whole = CrashInChild(folder, [] { ZefCrashTestWriteToProtectedPage(); });
    EXPECT_EQ(whole, 128 + SIGSEGV);
    const std::string text = ReadFile(report);
    EXPECT_EQ(text.rfind("Zef crash report\nsignal 11 (SIGSEGV)", 0), 0u) << text;
    EXPECT_NE(text.find("(ZefCrashTestWriteToProtectedPage+0x"), std::string::npos) << text;
    EXPECT_EQ(OtherFiles(folder), std::vector<std::string>{});
    RemoveFolder(folder);
}

// Threads that fault together leave one report, written whole before the process ends.
TEST(StackTrace, ThreadsFaultingTogetherLeaveOneWholeReport)
{
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const int code = CrashInChild(folder, [] {
        static std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([] {
                while (!go.load())
                    std::this_thread::yield();
                ZefCrashTestWriteToProtectedPage();
            });
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        return 5;
    });
    EXPECT_EQ(code, 128 + SIGSEGV);
    const std::string report = ReadFile(folder + "/" + kZefCrashReportName);
    EXPECT_EQ(report.rfind("Zef crash report\nsignal 11 (SIGSEGV)", 0), 0u) << report;
    EXPECT_EQ(report.find("Zef crash report", 1), std::string::npos) << report;
    EXPECT_NE(report.find("(ZefCrashTestWriteToProtectedPage+0x"), std::string::npos) << report;
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), '\n');
    EXPECT_EQ(OtherFiles(folder), std::vector<std::string>{});
    RemoveFolder(folder);
}

// An overflow of the stack of a thread the engine started leaves its report too: each such
// thread has a signal stack of its own for the handler.
TEST(StackTrace, AStackOverflowOnAnotherThreadLeavesAReport)
{
    const std::string folder = TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    const int code = CrashInChild(folder, [] {
        ZefThreadRecord* record = ZefThreadAcquireRecord();
        if (record == nullptr ||
            ZefFailed(ZefThreadStart(record, [](ZefThreadRecord*) { ZefCrashTestOverflowStack(0); })))
            return;
        for (;;)
            pause();
    });
    EXPECT_EQ(code, 128 + SIGSEGV);
    const std::string report = ReadFile(folder + "/" + kZefCrashReportName);
    EXPECT_EQ(report.rfind("Zef crash report\nsignal 11 (SIGSEGV)", 0), 0u) << report;
    EXPECT_NE(report.find("ZefCrashTestOverflowStack"), std::string::npos) << report;
    RemoveFolder(folder);
}

// Skips deeper than the 64 frames a capture used to look past are honoured; a skip past the
// limit gives an empty trace and says so.
TEST(StackTrace, DeepSkipsAreHonouredAndTooDeepOnesSaid)
{
    ZefStackTrace shallow;
    ZefTraceTestDeep(&shallow, 100, 0);
    ASSERT_EQ(shallow.Count, ZefStackTrace::kMaxFrames);
    ZefStackTrace deep;
    ZefTraceTestDeep(&deep, 100, 90);
    ASSERT_GE(deep.Count, 5u);
    // 90 frames of the recursion skipped: what is left of it comes first, then the test.
    ZefPtr<XMemoryStream> out(XMemoryStream::Create());
    XTextStream text(out.Get());
    EXPECT_EQ(ZefWriteStackTrace(deep, text), S_OK);
    const std::string listing = StreamText(out.Get());
    EXPECT_EQ(listing.rfind("ZefTraceTestDeep", 0), 0u) << listing;
    EXPECT_NE(listing.find("StackTrace_DeepSkipsAreHonouredAndTooDeepOnesSaid_Test::TestBody()"), std::string::npos)
        << listing;

    ZefStackTrace none;
    ErrorReportCapture errors;
    ZefTraceTestDeep(&none, 1, ZefStackTrace::kMaxSkip + 1);
    EXPECT_EQ(none.Count, 0u);
    EXPECT_NE(errors.Text().find("Stack trace: cannot skip 4097 frames (at most 4096)"), std::string::npos)
        << errors.Text();
}
