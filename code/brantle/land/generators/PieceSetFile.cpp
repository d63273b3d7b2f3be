/*
 * Reads piece sets into memory and refuses those the growth could not handle. LoadPieceSetFile
 * checks the name, joins it to the folder and opens the file; ReadPieceSetStream then reads the
 * object, checks its class and runs PieceSetFault before the caller gets it. Both empty the
 * caller's pointer first, so after a failure it holds nothing. The folder is one shared string for
 * the whole program and is read at the moment of a load.
 */
#include "code/brantle/land/generators/PieceSetFile.h"

#include "code/brantle/land/LandLevelFile.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"

#include <cmath>
#include <string>

namespace {

constexpr uint32_t kPieceSetOpenRead = 0x1;

std::string& PieceSetFolder()
{
    static std::string folder = "Maps/Sets/";
    return folder;
}

bool PieceSetFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Why the set cannot be used, or null.
const char* PieceSetFault(const ZNTemplateSet& set)
{
    // Exactly 256 passes, and an empty set has no fault. The texts are fixed literals that
    // complete the log line "the piece set '...' has ...", so their numbers must be kept in step
    // with the header's limits by hand.
    if (set.m_Templates.GetCount() > kMaxPieceSetTemplates)
        return "more than 256 templates";
    for (uint32_t i = 0; i < set.m_Templates.GetCount(); ++i) {
        const ZNTemplate* t = set.m_Templates[i];
        if (t == nullptr)
            return "an empty template entry";
        if (t->m_Connectors.GetCount() > kMaxTemplateConnectors || t->m_Bounds.GetCount() > kMaxTemplateBounds)
            return "a template with more than 64 connectors or bound boxes";
        if (!PieceSetFinite(t->m_PreviewPos) || !PieceSetFinite(t->m_PreviewOrientation) ||
            !PieceSetFinite(t->m_PreviewScale))
            return "a preview place, turn or size that is not finite";
        for (uint32_t c = 0; c < t->m_Connectors.GetCount(); ++c) {
            const ZNLumpConnector* connector = t->m_Connectors[c];
            if (connector == nullptr || !PieceSetFinite(connector->m_Position) ||
                !PieceSetFinite(connector->m_Orientation))
                return "a connector that is empty or not finite";
        }
        for (uint32_t b = 0; b < t->m_Bounds.GetCount(); ++b) {
            const ZNLumpBoundBox* box = t->m_Bounds[b];
            if (box == nullptr || !PieceSetFinite(box->m_Position) || !PieceSetFinite(box->m_Size) ||
                !PieceSetFinite(box->m_Orientation))
                return "a bound box that is empty or not finite";
        }
    }
    return nullptr;
}

} // namespace

ZefResult ReadPieceSetStream(XStream* stream, const char* what, ZefPtr<ZNTemplateSet>* set)
{
    *set = ZefPtr<ZNTemplateSet>();
    ZefPtr<ZefObjectBase> object;
    if (ZefFailed(ReadLandObjectStream(stream, what, &object)))
        return E_FAIL;
    // The class test must come before the static casts below, which check nothing themselves.
    if (!object->GetClass()->IsDerivedFrom(&ZNTemplateSet::sClass)) {
        ZefReportErrorF("Land: the root of the piece set '%s' is no template set\n", what);
        return E_FAIL;
    }
    auto* loaded = static_cast<ZNTemplateSet*>(static_cast<XContainer*>(object.Get()));
    if (const char* fault = PieceSetFault(*loaded)) {
        ZefReportErrorF("Land: the piece set '%s' has %s\n", what, fault);
        return E_FAIL;
    }
    *set = ZefPtr<ZNTemplateSet>(loaded);
    return S_OK;
}

ZefResult LoadPieceSetFile(const char* name, ZefPtr<ZNTemplateSet>* set)
{
    *set = ZefPtr<ZNTemplateSet>();
    // A std::string must not be built from null, so a null name becomes an empty one.
    const std::string bare = name != nullptr ? name : "";
    if (!IsBareLandName(bare)) {
        ZefReportErrorF("Land: '%.*s' is no piece set name (letters, digits or '_')\n", kZefReportEchoMax,
                        bare.c_str());
        return E_FAIL;
    }
    // The parts are simply joined: "PrehistoricIslandsSTRIP" gives
    // "Maps/Sets/PrehistoricIslandsSTRIP.xts".
    const std::string path = PieceSetFolder() + bare + ".xts";
    ZefPtr<XStream> file;
    if (ZefFailed(ZefOpenGivenPath(path.c_str(), kPieceSetOpenRead, file.Put())) || !file) {
        ZefReportErrorF("Land: cannot open the piece set '%s'\n", path.c_str());
        return E_FAIL;
    }
    return ReadPieceSetStream(file.Get(), path.c_str(), set);
}

void SetPieceSetFolder(const char* folder)
{
    // Null or an empty text brings the default back. The folder needs its closing slash, since
    // "tmp" and "A" would join to "tmpA.xts".
    PieceSetFolder() = folder != nullptr && folder[0] != 0 ? folder : "Maps/Sets/";
}
