#include "tests/code/brantle/net/stream/WireTestRecords.h"

#include "code/brantle/net/stream/NetStream.h"

#include <cstdlib>

ZN_IMPLEMENT_RECORD_ENUM(WireModeEnum, ZN_WIRE_MODES)
ZN_IMPLEMENT_RECORD(WireLeaf, XContainer, ZN_WIRE_LEAF_FIELDS)
ZN_IMPLEMENT_RECORD(WireSample, XContainer, ZN_WIRE_SAMPLE_FIELDS)
ZEF_IMPLEMENT_CLASS(WireMatrix, XContainer, .Schema = true)

ZefResult WireMatrix::Schema(XContainerClass* cls)
{
    if (cls->Add(ZEF_FIELD(WireMatrix, m_Matrix, "Matrix", XVT_Matrix4f)) == nullptr ||
        cls->Add(ZEF_FIELD(WireMatrix, m_Big, "Big", XVT_Int64)) == nullptr ||
        cls->AddMField(ZEF_MFIELD(WireMatrix, m_Matrices, "Matrices", XVT_Matrix4f)) == nullptr)
        return E_FAIL;
    return cls->FinishSchema();
}

void RegisterWireTestClasses(NetStream* stream)
{
    // Shared by the tests and the wire fuzz program, which has no test framework: a class the stream
    // refuses is a fault of the set-up, and stops the program at once.
    if (ZefFailed(stream->RegisterClass(WireLeaf::kClassGuid)) ||
        ZefFailed(stream->RegisterClass(WireSample::kClassGuid)) ||
        ZefFailed(stream->RegisterClass(WireMatrix::kClassGuid)))
        std::abort();
}
