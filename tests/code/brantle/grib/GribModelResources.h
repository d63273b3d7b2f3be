#pragma once
// A graphical resource manager without a display that holds the built "KQ.Grib" model (and the
// other models named), registered as the game registers it; shut down again at the end.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include <string>
#include <vector>

class XGraphicalResourceManager;

class GribModelResources
{
public:
    // Each model: name, file in the built "Objects" folder, section, default scene bin.
    struct Model
    {
        const char* Name;
        const char* File;
        uint8_t Section;
        uint8_t Bin;
        int32_t MeshFlags = -1; // the mesh table's flags; -1: lit, as the game's world models
    };
    explicit GribModelResources(std::vector<Model> extra = {});
    ~GribModelResources();
    GribModelResources(const GribModelResources&) = delete;
    GribModelResources& operator=(const GribModelResources&) = delete;

    XGraphicalResourceManager* Get() const { return m_Grm; }

private:
    XGraphicalResourceManager* m_Grm = nullptr;
    std::vector<std::string> m_Files;
};
