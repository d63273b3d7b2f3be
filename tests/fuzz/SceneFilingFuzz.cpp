// libFuzzer target: arbitrary bytes as the scenes a data bank could hold: a scene name and its cast
// member names (one per line, the first line the scene's name), filed by the scene manager, which
// reads the acting events, the variant and the rule words with their numbers from them; then the
// same names as the actors of a cut-scene, taken and given back. Whatever the names hold, nothing
// crashes or reads out of range, and no list grows past the scenes filed.
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != '\0')
            lines.back().push_back(char(data[i]));
    }
    ZefPtr<ZNSceneManagerService> scenes(
        static_cast<ZNSceneManagerService*>(ZNSceneManagerService::sClass.CreateInstance()));
    if (!scenes)
        std::abort();
    const std::vector<std::string> cast(lines.begin() + 1, lines.end());
    const bool filed = scenes->FileScene(lines[0].c_str(), cast) == S_OK;
    size_t total = 0;
    for (int32_t event = 0; event < kActingEventCount; ++event) {
        for (const SceneEntry& scene : scenes->GetScenes(event))
            if (scene.Cast.size() != cast.size() || scene.Cast.size() > size_t(kSceneCastPlaces))
                std::abort();
        total += scenes->GetScenes(event).size();
    }
    if (!filed && total != 0)
        std::abort();
    for (const std::string& name : lines) {
        bool complete = false;
        const CastRequirement member = ZNSceneManagerService::ParseCastName(name.c_str(), &complete);
        if (member.Near >= kSceneCastPlaces || member.See >= kSceneCastPlaces || member.Facing >= kSceneCastPlaces)
            std::abort();
    }
    return 0;
}
