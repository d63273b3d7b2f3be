// zefconvert: turns RTG models and TGA textures into the engine's mesh and texture files.
//
//   zefconvert model   <in.rtg> <out.zef> [--textures DIR] [--compress | --palettise]
//   zefconvert texture <in.tga> <out.zef> [--compress | --palettise]
//
// A mesh file is an object file whose root is a graph set holding the model under "geometry";
// with --textures the images the model names are read from DIR (by their file names) and stored
// in the mesh file, otherwise they stay named references. A texture file is an object file whose
// root is the image (the engine reads "<name>.tga.zef" in place of "<name>.tga"). --compress
// turns true-colour images into DXT1/DXT3 blocks, --palettise into 256-colour P8 images.
// Exit status 0 on success, 1 on a bad command line, 2 when an input is refused or the output
// cannot be written (one line on standard error says why).
#include "engine/resources/convert/XCompressImagesAction.h"
#include "engine/resources/convert/XPalettizeImagesAction.h"
#include "engine/resources/convert/XRtgLoader.h"
#include "engine/resources/image/XTgaLoader.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XShape.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class ImageConversion
{
    None,
    Compress,
    Palettise
};

struct Options
{
    std::string Kind, Input, Output, TextureFolder;
    ImageConversion Images = ImageConversion::None;
};

void Usage()
{
    std::fprintf(stderr, "usage: zefconvert model <in.rtg> <out.zef> [--textures DIR] [--compress | --palettise]\n"
                         "       zefconvert texture <in.tga> <out.zef> [--compress | --palettise]\n");
}

bool ParseArguments(int argc, char** argv, Options* options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--compress" || arg == "--palettise") {
            if (options->Images != ImageConversion::None)
                return false;
            options->Images = arg == "--compress" ? ImageConversion::Compress : ImageConversion::Palettise;
        } else if (arg == "--textures" && i + 1 < argc) {
            options->TextureFolder = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3 || (positional[0] != "model" && positional[0] != "texture"))
        return false;
    if (positional[0] == "texture" && !options->TextureFolder.empty())
        return false;
    options->Kind = positional[0];
    options->Input = positional[1];
    options->Output = positional[2];
    return true;
}

// A file opened for reading as an engine stream; null (and a message) when it cannot be.
ZefPtr<XFileStream> OpenInput(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "zefconvert: cannot open %s\n", path.c_str());
        return nullptr;
    }
    return ZefPtr<XFileStream>(XFileStream::Create(file, true, false));
}

ZefPtr<XImage> ReadTga(const std::string& path)
{
    ZefPtr<XFileStream> stream = OpenInput(path);
    if (stream == nullptr)
        return nullptr;
    ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
    ZefPtr<XTgaLoader> loader(static_cast<XTgaLoader*>(XTgaLoader::CreateObject()));
    if (image == nullptr || loader == nullptr || ZefFailed(loader->Load(stream.Get(), image.Get()))) {
        std::fprintf(stderr, "zefconvert: %s is not a TGA file the engine reads\n", path.c_str());
        return nullptr;
    }
    return image;
}

// Every image a texture map of the graph names.
void CollectImages(XContainer* container, std::vector<XImage*>* images)
{
    if (container == nullptr)
        return;
    ZefClass* cls = container->GetClass();
    if (cls->IsDerivedFrom(&XInteriorNode::sClass)) {
        auto* node = static_cast<XInteriorNode*>(container);
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            CollectImages(node->GetChild(i), images);
    } else if (cls->IsDerivedFrom(&XShape::sClass)) {
        CollectImages(static_cast<XShape*>(container)->m_Shader, images);
    } else if (cls->IsDerivedFrom(&XSimpleShader::sClass)) {
        auto* shader = static_cast<XSimpleShader*>(container);
        for (uint32_t i = 0; i < shader->m_TextureStages.GetCount(); ++i)
            CollectImages(shader->m_TextureStages[i], images);
    } else if (cls->IsDerivedFrom(&XMultiTexShader::sClass)) {
        CollectImages(static_cast<XMultiTexShader*>(container)->m_Layer1, images);
        CollectImages(static_cast<XMultiTexShader*>(container)->m_Layer2, images);
    } else if (cls->IsDerivedFrom(&XTextureMap::sClass)) {
        XImage* image = static_cast<XTextureMap*>(container)->m_Texture;
        if (image != nullptr)
            images->push_back(image);
    }
}

bool ConvertImages(XContainer* root, ImageConversion conversion)
{
    ZefPtr<XAction> action;
    if (conversion == ImageConversion::Compress)
        action = static_cast<XAction*>(XCompressImagesAction::CreateObject());
    else if (conversion == ImageConversion::Palettise)
        action = static_cast<XAction*>(XPalettizeImagesAction::CreateObject());
    else
        return true;
    return action != nullptr && ZefSucceeded(action->Apply(root));
}

int ConvertTexture(const Options& options)
{
    ZefPtr<XImage> image = ReadTga(options.Input);
    if (image == nullptr)
        return 2;
    if (!ConvertImages(image.Get(), options.Images)) {
        std::fprintf(stderr, "zefconvert: the image conversion failed\n");
        return 2;
    }
    if (ZefFailed(ZefSaveObject(options.Output.c_str(), image.Get()))) {
        std::fprintf(stderr, "zefconvert: cannot write %s\n", options.Output.c_str());
        return 2;
    }
    return 0;
}

int ConvertModel(const Options& options)
{
    ZefPtr<XFileStream> stream = OpenInput(options.Input);
    if (stream == nullptr)
        return 2;
    ZefPtr<XRtgLoader> loader(static_cast<XRtgLoader*>(XRtgLoader::CreateObject()));
    XGraphSet* loaded = nullptr;
    if (loader == nullptr || ZefFailed(loader->Load(stream.Get(), &loaded))) {
        std::fprintf(stderr, "zefconvert: %s is not an RTG model the engine reads\n", options.Input.c_str());
        return 2;
    }
    ZefPtr<XGraphSet> graphSet(loaded);
    loaded->Release();
    ZefObjectBase* root = nullptr;
    // Checked below.
    (void)graphSet->FindByTypeAndName(kGeometryGraphType, "geometry", &root);
    ZefPtr<ZefObjectBase> geometry(root);
    if (root != nullptr)
        root->Release();

    if (!options.TextureFolder.empty() && geometry != nullptr) {
        // The named images take the texels of their files; each image node keeps its identity.
        std::vector<XImage*> images;
        CollectImages(static_cast<XContainer*>(geometry.Get()), &images);
        for (XImage* image : images) {
            if (image->m_Data.GetCount() != 0)
                continue;
            const std::string name = image->m_Name.c_str();
            ZefPtr<XImage> file = ReadTga(options.TextureFolder + "/" + name);
            if (file == nullptr)
                return 2;
            file->m_Name = image->m_Name;
            if (ZefFailed(XContainer::CopyFields(image, file.Get())))
                return 2;
        }
    }
    if (geometry != nullptr && !ConvertImages(static_cast<XContainer*>(geometry.Get()), options.Images)) {
        std::fprintf(stderr, "zefconvert: the image conversion failed\n");
        return 2;
    }
    if (ZefFailed(ZefSaveObject(options.Output.c_str(), graphSet.Get()))) {
        std::fprintf(stderr, "zefconvert: cannot write %s\n", options.Output.c_str());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        Usage();
        return 1;
    }
    // Reports go to standard error, one line each.
    ZefSetErrorReportHook([](const char* text, void*) { std::fprintf(stderr, "zefconvert: %s", text); }, nullptr);
    if (ZefFailed(ZefStartup()) || ZefFailed(ZefStartActionSystem())) {
        std::fprintf(stderr, "zefconvert: the engine did not start\n");
        return 2;
    }
    const int status = options.Kind == "model" ? ConvertModel(options) : ConvertTexture(options);
    ZefStopActionSystem();
    // Shut-down: the conversion's status is the answer.
    (void)ZefShutdown();
    return status;
}
