#pragma once
// XPrintAction: writes a container and everything it references as an indented listing of
// classes, addresses and field values, into a byte stream (the script binding's print uses it).
//
//   ZefPtr<XPrintAction> print(...);
//   print->SetTarget(stream);
//   print->Apply(root);
//
// A container's block is its class name, " @ " and its address, then its fields from the root
// class's down, one per line: "name = value", a referenced container's block indented below
// it, arrays as "name (count = n) [" with their elements (at most MaxElements of plain ones)
// and "]". The listing follows shared references every time they are met; a walk deeper than
// the action's nesting limit stops with E_FAIL.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XTextStream;

class XPrintAction : public XAction
{
    ZEF_DECLARE_CLASS(XPrintAction, XAction, "{da7a8f3e-a223-4135-a1c9-02828913dfbe}")
public:
    static constexpr uint32_t kMaxIndentStep = 63;

    virtual ZefResult SetTarget(XStream* output);
    virtual XStream* GetTarget() const { return m_target.Get(); }
    // Spaces added per level (below 64; E_INVALIDARG otherwise).
    virtual ZefResult SetIndentStep(uint32_t step);
    virtual uint32_t GetIndentStep() const { return m_indentStep; }
    // Plain array elements written before " ... ".
    virtual ZefResult SetMaxElements(uint32_t count);
    virtual uint32_t GetMaxElements() const { return m_maxElements; }

    ZefResult PreApply(XContainer* container) override;
    ZefResult PostApply(XContainer* container) override;

    static ZefResult PrintContainer(XAction* action, XContainer* container);

private:
    ZefResult Print(XContainer* container, XTextStream& text);
    void IndentIn();
    void IndentOut();

    ZefPtr<XStream> m_target;
    uint32_t m_indentStep = 2;
    uint32_t m_maxElements = 5;
    uint32_t m_indentWidth = 0;
    XString m_indent;
};
