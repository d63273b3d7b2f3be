#include "engine/platform/process/PlatSharedLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <string>

namespace {

// The file C's own functions come from, as the loader named it when it loaded it (asked of a
// function no sanitizer stands in for).
std::string LoadedFileOfC()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

} // namespace

TEST(PlatSharedLibrary, IsLoadedAnswersFromWhatIsInTheProcess)
{
    const std::string path = LoadedFileOfC();
    ASSERT_FALSE(path.empty());
    const std::string bare = path.substr(path.rfind('/') + 1);
    const std::string elsewhere = "/no/such/folder/" + bare;
    struct Case
    {
        const char* name;
        bool loaded;
    } cases[] = {
        {bare.c_str(), true},               // a bare file name, as a program asks
        {path.c_str(), true},               // the whole path
        {"libzef-never-built.so.0", false}, // nothing of that name anywhere
        {elsewhere.c_str(), false},         // the right name in another folder
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatLibraryIsLoaded(c.name), c.loaded) << (c.name != nullptr ? c.name : "(null)");
}

TEST(PlatSharedLibrary, AskingNeverOpens)
{
    // zlib is installed but not linked here; asking about it leaves it out of the process.
    const char* kZlib = "libz.so.1";
    if (PlatLibraryIsLoaded(kZlib))
        GTEST_SKIP() << "the test program has zlib already";
    EXPECT_FALSE(PlatLibraryIsLoaded(kZlib));
    void* library = PlatLibraryOpen(kZlib, nullptr);
    if (library == nullptr)
        GTEST_SKIP() << "no zlib on this system";
    EXPECT_TRUE(PlatLibraryIsLoaded(kZlib));
    PlatLibraryClose(library);
}
