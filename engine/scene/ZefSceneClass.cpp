/*
 * Defines the field metadata that marks a schema as starting from version 2 or 3.
 */
#include "engine/scene/ZefSceneClass.h"

namespace {
// The null pair ends the list.
const XFieldVersionEntry kVersion2[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
const XFieldVersionEntry kVersion3[] = {{"3", "FromVersion"}, {nullptr, nullptr}};
} // namespace

const XFieldMetadata XSceneMetadata::kFromVersion2[] = {{"Schema", kVersion2}, {nullptr, nullptr}};
const XFieldMetadata XSceneMetadata::kFromVersion3[] = {{"Schema", kVersion3}, {nullptr, nullptr}};
