#include "engine/runtime/described/XContainerReadPlan.h"

#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XValueType.h"

#include <cstring>
#include <typeinfo>

void XContainerReadPlan::Clear()
{
    m_steps.clear();
    m_parts.clear();
    m_layoutVersion = 0;
    m_built = false;
}

void XContainerReadPlan::AddPart(uint32_t offset, uint32_t size, bool boolean, bool* blockOpen)
{
    Step* block = *blockOpen ? &m_steps.back() : nullptr;
    if (block == nullptr || block->Bytes + size > kMaxBlockBytes) {
        m_steps.push_back(Step{nullptr, nullptr, false, uint32_t(m_parts.size()), 0, 0});
        block = &m_steps.back();
        *blockOpen = true;
    }
    // Bytes that follow the previous part in the object too are copied with it.
    Part* last = block->PartCount != 0 ? &m_parts.back() : nullptr;
    if (last != nullptr && !boolean && !last->Boolean && uint32_t(last->Offset) + last->Size == offset)
        last->Size = uint16_t(last->Size + size);
    else {
        m_parts.push_back(Part{uint16_t(offset), uint16_t(size), boolean});
        ++block->PartCount;
    }
    block->Bytes += size;
}

void XContainerReadPlan::Build(const std::vector<XField*>& fields, uint8_t layoutVersion)
{
    Clear();
    m_layoutVersion = layoutVersion;
    bool blockOpen = false;
    for (const XField* f : fields) {
        // The choices XContainer::Read makes for a record of this layout.
        if (f->IsTransient())
            continue;
        if (f->IsObsolete()) {
            if (layoutVersion < f->GetObsoleteFromVersion()) {
                m_steps.push_back(Step{f, f->GetName(), true, 0, 0, 0});
                blockOpen = false;
            }
            continue;
        }
        if (layoutVersion < f->GetSchemaFromVersion())
            continue;
        // Only a plain field object reads its value through the value type alone.
        const XValueType* type = f->GetValueType();
        XStoredForm form = typeid(*f) == typeid(XField) && !f->IsArray() ? ZefStoredFormOf(type) : XStoredForm::Other;
        uint32_t end = f->GetOffset() + type->GetSize();
        if (form == XStoredForm::Other || type->GetSize() == 0 || type->GetSize() > kMaxBlockBytes || end > 0xFFFF) {
            m_steps.push_back(Step{f, f->GetName(), false, 0, 0, 0});
            blockOpen = false;
            continue;
        }
        size_t before = m_steps.size();
        if (form == XStoredForm::NumberCompound) {
            const XComponentInfo* c = type->GetTypeInfo()->Components;
            for (uint32_t i = 0; i < type->GetComponentCount(); ++i)
                AddPart(f->GetOffset() + c[i].GetOffset(), c[i].Type->GetSize(), false, &blockOpen);
        } else
            AddPart(f->GetOffset(), type->GetSize(), form == XStoredForm::Boolean, &blockOpen);
        for (size_t i = before; i < m_steps.size(); ++i)
            if (m_steps[i].Name == nullptr)
                m_steps[i].Name = f->GetName();
    }
    m_built = true;
}

ZefResult XContainerReadPlan::Read(XObjectInputStream* stream, XContainer* object) const
{
    uint8_t* base = reinterpret_cast<uint8_t*>(object);
    ZefResult result = S_OK;
    for (const Step& step : m_steps) {
        if (step.Field != nullptr) {
            ZefKeepFirstFailure(result, step.Field->Read(stream, step.IntoNothing ? nullptr : object));
            continue;
        }
        const Part* part = &m_parts[step.FirstPart];
        if (step.PartCount == 1 && !part->Boolean) {
            ZefKeepFirstFailure(result, stream->ReadBinary(base + part->Offset, part->Size, step.Name));
            continue;
        }
        alignas(16) uint8_t block[kMaxBlockBytes];
        ZefResult r = stream->ReadBinary(block, step.Bytes, step.Name);
        ZefKeepFirstFailure(result, r);
        if (ZefFailed(r))
            continue;
        const uint8_t* from = block;
        for (uint32_t i = 0; i < step.PartCount; ++i, ++part) {
            std::memcpy(base + part->Offset, from, part->Size);
            if (part->Boolean)
                base[part->Offset] = base[part->Offset] != 0 ? 1 : 0;
            from += part->Size;
        }
    }
    return ZefFailed(result) ? result : S_OK;
}
