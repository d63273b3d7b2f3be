// zefmodel: makes the game's simple models from the model manifest (ModelManifest.h gives its
// form): coloured boxes and balls hung on named nodes, with named clips of fixed lengths, written
// as the engine's mesh files.
//
//   zefmodel <manifest> <folder>     writes every model's file into the folder
//   zefmodel --check <manifest>      reads the manifest only
//   zefmodel --rows <manifest> <out> writes the game's mesh-table rows of the models (C++
//                                    initialisers, one a line), replacing <out> only when they
//                                    differ, so the game is rebuilt only when a row changes
//
// Exit status 0 on success, 1 on a bad command line, 2 when the manifest is refused or a file
// cannot be written (one line on standard error says why).
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "tools/zefmodel/ModelBuilder.h"
#include "tools/zefmodel/ModelManifest.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

constexpr size_t kMaxManifestBytes = size_t(4) << 20;

bool ReadManifest(const std::string& path, std::vector<ModelSpec>* models)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zefmodel: cannot open %s\n", path.c_str());
        return false;
    }
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        if (text.size() > kMaxManifestBytes) {
            std::fprintf(stderr, "zefmodel: %s is larger than 4 MB\n", path.c_str());
            return false;
        }
    }
    std::string error;
    if (!ReadModelManifest(text, models, &error)) {
        std::fprintf(stderr, "zefmodel: %s, %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

int WriteModels(const std::vector<ModelSpec>& models, const std::string& folder)
{
    for (const ModelSpec& model : models) {
        ZefPtr<XGraphSet> set = BuildModel(model);
        const std::string path = folder + "/" + model.File;
        if (!set) {
            std::fprintf(stderr, "zefmodel: cannot build %s\n", model.Name.c_str());
            return 2;
        }
        if (ZefFailed(ZefSaveObject(path.c_str(), set.Get()))) {
            std::fprintf(stderr, "zefmodel: cannot write %s\n", path.c_str());
            return 2;
        }
    }
    return 0;
}

// A C++ string literal of the text (the manifest allows printable ASCII only).
std::string Literal(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The mesh-table flags a model's options ask for. A textured model's instances each wear a
// picture of their own (the teams' flags side by side), so each gets its own shaders.
std::string RowFlags(const ModelSpec& model)
{
    std::string flags;
    // A textured model's pictures are swapped per instance, so it too gets shaders of its own.
    for (const auto& [on, flag] :
         {std::pair{model.Tinted, "XMeshResource::kFlagInstanceColour"},
          std::pair{model.Private || model.Textured, "XMeshResource::kFlagPrivateShaders"},
          std::pair{model.Blended, "XMeshResource::kFlagTransparent"}, std::pair{model.Lit, "XMeshResource::kFlagLit"}})
        if (on)
            flags += (flags.empty() ? "" : " | ") + std::string(flag);
    return flags.empty() ? "0" : flags;
}

int WriteRows(const std::vector<ModelSpec>& models, const std::string& path)
{
    std::string rows = "// Made by zefmodel --rows from the model manifest; do not edit.\n";
    for (const ModelSpec& model : models)
        rows += "{" + Literal(model.Name) + ", " + std::to_string(model.Section) + ", " + std::to_string(model.Bin) +
                ", " + Literal(model.File) + ", " + RowFlags(model) + ", nullptr},\n";
    std::ifstream old(path, std::ios::binary);
    const std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (old && previous == rows)
        return 0;
    old.close();
    // Written aside and renamed: a failed write never leaves half a table behind.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << rows) || !out.flush()) {
            std::fprintf(stderr, "zefmodel: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 2;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "zefmodel: cannot write %s\n", path.c_str());
        std::remove(temporary.c_str());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string option = argc > 1 ? argv[1] : "";
    const bool check = argc == 3 && option == "--check";
    const bool rows = argc == 4 && option == "--rows";
    if (!check && !rows && (argc != 3 || argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: zefmodel <manifest> <folder>\n       zefmodel --check <manifest>\n"
                             "       zefmodel --rows <manifest> <out>\n");
        return 1;
    }
    std::vector<ModelSpec> models;
    if (!ReadManifest(check || rows ? argv[2] : argv[1], &models))
        return 2;
    if (check)
        return 0;
    if (rows)
        return WriteRows(models, argv[3]);
    ZefSetErrorReportHook([](const char* text, void*) { std::fprintf(stderr, "zefmodel: %s", text); }, nullptr);
    if (ZefFailed(ZefStartup()) || ZefFailed(ZefStartActionSystem())) {
        std::fprintf(stderr, "zefmodel: the engine did not start\n");
        return 2;
    }
    const int status = WriteModels(models, argv[2]);
    ZefStopActionSystem();
    // Shut-down: the models' status is the answer.
    (void)ZefShutdown();
    return status;
}
