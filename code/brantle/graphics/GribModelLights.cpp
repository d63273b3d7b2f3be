/*
 * Adds a directional light to a scene bin for each slot and name format, with the same colours and
 * direction for the whole set, and takes the lights out again by name. Adding and removing must
 * therefore use the same formats, count and bin. Both end by having the renderer gather its scene
 * again, once for the whole set.
 */
#include "code/brantle/graphics/GribModelLights.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <cstdio>

namespace {

constexpr int kGribModelLightsPerKind = 16;
const char* const kGribModelLightFormats[] = {"GribLight.%d", "WeaponLight.%d"};

void GribModelLightsRegather()
{
    if (XOpenGLRenderManager* renderer = ZefGetRenderManager())
        (void)renderer->RebuildGatherScene(); // the renderer collects the lights with the bins
}

} // namespace

void CreateGribModelLights()
{
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (grm == nullptr)
        return;
    XVector3 ambient{0.0f, 0.0f, 0.0f};
    XVector3 diffuse{1.0f, 1.0f, 1.0f};
    XVector3 sun{0.0f, -1.0f, 0.0f};
    (void)ZNGetDataVector("GlobalLight.Ambient", &ambient); // a missing value keeps the default
    (void)ZNGetDataVector("GlobalLight.Diffuse", &diffuse);
    (void)ZNGetDataVector("Sun.LightVector", &sun);
    // A sun without a direction shines straight down.
    if (sun.LengthSquared() > 0.0f)
        sun.Normalise();
    else
        sun = {0.0f, -1.0f, 0.0f};
    // The light's direction is the reverse of the sun vector: a sun of (0, -2, 0) is normalised to
    // (0, -1, 0) and gives (0, 1, 0).
    const XVector3 direction = -sun;
    for (int i = 0; i < kGribModelLightsPerKind; ++i) {
        for (const char* format : kGribModelLightFormats) {
            ZefPtr<XDirectionalLight> light(ZefNewSceneObject<XDirectionalLight>());
            // A light that cannot be made is left out, and the others still go in.
            if (!light)
                continue;
            light->m_Scoped = true;
            light->m_AmbientColor = ambient;
            light->m_DiffuseColor = diffuse;
            light->m_Direction = direction;
            // The longest name, WeaponLight.15, takes 15 bytes with its end mark.
            char name[32];
            std::snprintf(name, sizeof name, format, i);
            (void)grm->AddLight(kGribModelLightSceneBin, name, light.Get()); // a missing bin shows nothing
        }
    }
    GribModelLightsRegather();
}

void RemoveGribModelLights()
{
    XGraphicalResourceManager* grm = ZefGetExistingGraphicalResourceManager();
    if (grm == nullptr)
        return;
    for (int i = 0; i < kGribModelLightsPerKind; ++i) {
        for (const char* format : kGribModelLightFormats) {
            char name[32];
            std::snprintf(name, sizeof name, format, i);
            (void)grm->RemoveLight(kGribModelLightSceneBin, name, false); // one never added is not there
        }
    }
    GribModelLightsRegather();
}
