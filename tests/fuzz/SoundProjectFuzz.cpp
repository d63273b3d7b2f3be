// libFuzzer target: arbitrary bytes as a sound project (".cpd"), read through the runtime's file
// hooks from memory: either a project whose group table holds exactly its group count of entries
// with terminated names, or a refusal that keeps nothing.
#include "engine/runtime/base/ZefReportError.h"
#include "engine/sound/banks/SoundProjectFile.h"
#include "engine/sound/support/SoundFile.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundMemoryFiles files;
    files.Put("fuzz.cpd", SoundBytes(data, data + size));
    SoundFile file;
    if (!file.Open("fuzz.cpd"))
        std::abort();
    SoundProject project;
    if (!SoundReadProject(file, "fuzz.cpd", &project)) {
        if (project.Groups || project.GroupCount != 0)
            std::abort();
        return 0;
    }
    size_t total = 0;
    for (int32_t i = 0; i < project.GroupCount; ++i)
        if (project.Groups[i].Name)
            total += std::strlen(project.Groups[i].Name);
    if (total > size)
        std::abort();
    SoundFreeProjectGroups(&project);
    return 0;
}
