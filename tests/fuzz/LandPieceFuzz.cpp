// libFuzzer target: arbitrary bytes as a land piece's mesh file. The bytes load through the game's
// row of "Girder.TemplateSmall" (the mesh load path, then the land's load hook, which checks the
// piece), and the piece is built as a weapon would place it. Whatever the input, the piece loads
// and builds or is refused cleanly; the sanitizers catch anything else. An input that is no whole
// object file changes a small real mesh file (FuzzMeshFile.h).
#include "tests/fuzz/FuzzMeshFile.h"

#include "code/brantle/land/LandPieces.h"
#include "code/brantle/land/PC_LandFrame.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefStaticRegistration.h"
#include "engine/scene/actions/XActionClass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

ZefObjectImage g_Image = {nullptr, 0};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (ZefFailed(ZefRegisterPendingClasses()) || ZefFailed(ZefFileStaticRegistrations()) ||
        ZefFailed(ZefStartActionSystem()))
        std::abort();
    // Bad files are the normal case here: keep the reports out of the output.
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
    if (grm == nullptr || ZefFailed(grm->SetMaxInstances(kResourceKindMesh, 4)) || ZefFailed(grm->Initialise(nullptr)))
        std::abort();
    // The piece's own row, its file replaced by the input.
    uint32_t count = 0;
    const ZefMeshFileResourceRow* pieces = GetLandPieceRows(&count);
    const ZefMeshResourceRow rows[] = {
        {pieces[0].Name, kLandPieceSection, pieces[0].DefaultBin, "piece", &g_Image, 0, pieces[0].PostLoadFunction},
    };
    if (count == 0 || ZefFailed(grm->RegisterMeshResources(rows, 1)))
        std::abort();
    SetLandPieceLookup([](const char* name) -> XGraphSet* {
        auto* mesh = static_cast<XBaseResourceDescriptor*>(ZefGetGraphicalResourceManager()->FindResource(name));
        return mesh != nullptr ? static_cast<XMeshDescriptor*>(mesh)->GetGraphSet() : nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    static std::vector<uint8_t> file;
    file = FuzzMeshFileOf(data, size);
    g_Image = {file.data(), uint32_t(file.size())};
    XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
    (void)grm->LoadSection(kLandPieceSection); // a refused section leaves the table empty: the piece is refused below
    ZefPtr<PC_LandFrame> frame;
    frame.Attach(CreateLandPieceFromTable("Girder.TemplateSmall"));
    frame.Reset();
    (void)grm->UnloadSection(kLandPieceSection); // nothing to report from a fuzz run
    return 0;
}
