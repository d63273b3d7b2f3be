#pragma once
// XVerifyAction: writes a report of structural faults of a graph to a byte stream: the same
// object twice in one child or attribute list, two attributes of one kind in a shader, shapes
// without geometry or shader, skins without bones. It reports and goes on; it never fails a walk.
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class MFieldSlot;
class XStream;

class XVerifyAction : public XAction
{
    ZEF_DECLARE_CLASS(XVerifyAction, XAction, "{137e2bfa-84ab-4f67-9ed1-6c0b4ed02ff1}")
public:
    // Longest report line; longer ones are cut.
    static constexpr size_t kLineSize = 1024;

    ~XVerifyAction() override;

    // The stream that receives the report (held); without one nothing is written.
    virtual ZefResult SetTarget(XStream* stream);
    virtual XStream* GetTarget() const { return m_target; }
    // Faults of the last walk: errors (duplicates) and warnings (missing parts).
    virtual uint32_t GetErrorCount() const { return m_errors; }
    virtual uint32_t GetWarningCount() const { return m_warnings; }
    ZefResult PreApply(XContainer* root) override;

    static ZefResult VerifyInterior(XAction* action, XContainer* node);
    static ZefResult VerifyShader(XAction* action, XContainer* shader);
    static ZefResult VerifyShape(XAction* action, XContainer* shape);
    static ZefResult VerifySkinShape(XAction* action, XContainer* shape);

private:
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void CheckDuplicateReferences(XContainer* owner, const char* fieldName, const MFieldSlot& array);
    void CheckDuplicateKinds(XContainer* owner, const char* fieldName, const MFieldSlot& array);

    XStream* m_target = nullptr;
    uint32_t m_errors = 0;
    uint32_t m_warnings = 0;
};
