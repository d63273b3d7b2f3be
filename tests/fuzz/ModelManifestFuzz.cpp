// libFuzzer target: the model manifest reader of zefmodel on arbitrary text, and the model
// builder on whatever it accepts. A manifest is either refused with a reason and no models, or
// every model it gives builds a graph set; the sanitizers catch anything else.
#include "engine/runtime/object/ZefClass.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "tests/fuzz/FuzzInput.h"
#include "tools/zefmodel/ModelBuilder.h"
#include "tools/zefmodel/ModelManifest.h"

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
    if (size > 1u << 16)
        return 0;
    std::vector<ModelSpec> models;
    std::string error;
    const bool read = ReadModelManifest(std::string(reinterpret_cast<const char*>(data), size), &models, &error);
    if (!read && error.empty())
        std::abort(); // a refusal always says why
    if (!read && !models.empty())
        std::abort();
    for (const ModelSpec& model : models)
        if (BuildModel(model) == nullptr)
            std::abort();
    return 0;
}
