#pragma once
// Test helpers shared by the storage tests of the scene data classes: a filler that moves every
// stored field away from its default, and the list of stored fields in which two objects differ.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/game/XCollisionGeometry.h"
#include "engine/scene/data/game/XPathFinderData.h"
#include "engine/scene/data/textures/XImage.h"

#include <cstring>
#include <string>
#include <vector>

// Every stored field away from its default: numbers 1 (floats 1.5), compounds of 0.75-ish
// floats or bytes 63, texts, three array elements. References stay null.
inline void Fill(XContainer* object)
{
    const XContainerClass* cls = object->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        if (field->IsObsolete() || field->IsTransient())
            continue;
        const XValueType* type = field->GetValueType();
        if (type->GetCode() == kVT_Container)
            continue;
        if (field->IsArray()) {
            void* elements = field->GetPointer(object, 3);
            if (type->GetCode() == kVT_String) {
                auto* strings = static_cast<XString*>(elements);
                strings[0] = "one";
                strings[1] = "two words";
                strings[2] = "three";
            } else {
                std::memset(elements, 1, 3 * type->GetSize());
            }
            continue;
        }
        void* value = field->GetPointer(object);
        if (type->GetCode() == kVT_String) {
            *static_cast<XString*>(value) = "text";
        } else if (type->GetCode() == kVT_Float32) {
            *static_cast<float*>(value) = 1.5f;
        } else if (type->IsPrimitive()) {
            std::memset(value, 0, type->GetSize());
            *static_cast<uint8_t*>(value) = 1;
        } else {
            std::memset(value, 0x3F, type->GetSize());
        }
    }
    // Records whose arrays index each other get values that fit.
    if (auto* image = dynamic_cast<XImage*>(object)) {
        ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    }
    if (auto* graph = dynamic_cast<XPathFinderData*>(object)) {
        for (uint16_t i = 0; i < 3; ++i) {
            graph->m_EdgeIndexBase.Edit(3)[i] = i;
            graph->m_EdgeCount.Edit(3)[i] = 1;
            graph->m_EdgeTargets.Edit(3)[i] = uint16_t(2 - i);
        }
    }
    if (auto* mesh = dynamic_cast<XCollisionGeometry*>(object)) {
        mesh->m_Vertices.Edit(9);
        for (uint16_t i = 0; i < 3; ++i)
            mesh->m_Indices.Edit(3)[i] = i;
    }
}

inline std::vector<std::string> StoredDifferences(const XContainer* a, const XContainer* b)
{
    std::vector<std::string> differences;
    const XContainerClass* cls = a->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        if (field->IsObsolete() || field->IsTransient())
            continue;
        bool equal = field->Equals(a, b);
        if (field->IsArray() && field->GetValueType()->GetCode() == kVT_String) {
            uint32_t n = 0, m = 0;
            const auto* x = static_cast<const XString*>(field->GetConstPointer(a, &n));
            const auto* y = static_cast<const XString*>(field->GetConstPointer(b, &m));
            equal = n == m;
            for (uint32_t k = 0; equal && k < n; ++k)
                equal = std::strcmp(x[k].GetText(), y[k].GetText()) == 0;
        }
        if (!equal)
            differences.push_back(field->GetName());
    }
    return differences;
}
