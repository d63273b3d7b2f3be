#include "code/brantle/frontend/ZNFE_GribEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Numbers the front-end Gribs' actors; grows by one each time a model is taken.
uint32_t s_GribModels = 0;

void GribSplit(const std::string& reference, std::string* name, int32_t* set, bool* numbered)
{
    const size_t colon = reference.find(':');
    *name = reference.substr(0, colon);
    *numbered = false;
    if (colon == std::string::npos)
        return;
    errno = 0;
    const long n = std::strtol(reference.c_str() + colon + 1, nullptr, 10);
    *set = errno == 0 && n >= 0 && n <= 0x7fffffffL ? int32_t(n) : 0;
    *numbered = true;
}

std::string GribText(const char* name)
{
    const char* text = nullptr;
    if (name == nullptr || name[0] == '\0' || ZNGetDataString(name, &text) != S_OK || text == nullptr)
        return std::string();
    return text;
}

const ZNFE_GribAttachments* GribRecord(const std::string& name)
{
    XContainer* record = nullptr;
    if (name.empty() || ZNGetDataContainer(name.c_str(), &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_GribAttachments::sClass))
        return nullptr;
    return static_cast<const ZNFE_GribAttachments*>(record);
}

} // namespace

bool ZNFE_GribEntity::ResolveAttachment(const char* reference, std::string* name, int32_t* set)
{
    *set = 0;
    name->clear();
    if (reference == nullptr || reference[0] == '\0')
        return true;
    bool numbered = false;
    GribSplit(reference, name, set, &numbered);
    DataResourceKind kind = kDRK_Undefined;
    if (ZNGetDataType(name->c_str(), &kind) == S_OK && kind == kDRK_String) {
        int32_t inner = *set;
        GribSplit(GribText(name->c_str()), name, &inner, &numbered);
        if (numbered)
            *set = inner;
    }
    return GribRecord(*name) != nullptr;
}

ZNFE_GribEntity::ZNFE_GribEntity() = default;

ZNFE_GribEntity::~ZNFE_GribEntity()
{
    Shutdown();
}

void ZNFE_GribEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    m_Grib = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_GribDesc::sClass)
                 ? static_cast<ZNFE_GribDesc*>(descriptor)
                 : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

bool ZNFE_GribEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_GribEntity") == 0) || ZNFE_BaseNavItem::IsA(className);
}

bool ZNFE_GribEntity::HitTest(float x, float y) const
{
    if (m_HasModel == 0 || m_Grib == nullptr)
        return false;
    const float sx = std::max(m_Grib->m_Scale.x, 20.0f);
    const float sy = std::max(m_Grib->m_Scale.y, 20.0f);
    const float corners[4][2] = {{-sx, sy}, {sx, sy}, {sx, -sy}, {-sx, -sy}};
    return ZNFE_HitTestCorners(corners, x, y);
}

void ZNFE_GribEntity::Initialise()
{
    if (m_Grib == nullptr || m_HasModel != 0)
        return;
    ++s_GribModels;
    m_HasModel = 1;
    m_ActorName = "FrontendGrib" + std::to_string(s_GribModels);
    UpdateAttachments();
}

void ZNFE_GribEntity::Shutdown()
{
    if (m_HasModel == 0)
        return;
    m_Hat = ZNFE_WornAttachment();
    m_Glasses = ZNFE_WornAttachment();
    m_Tash = ZNFE_WornAttachment();
    m_HatTag.clear();
    m_GlassesTag.clear();
    m_TashTag.clear();
    m_GlovesName.clear();
    m_HasModel = 0;
}

void ZNFE_GribEntity::OnGribControl(const char* text)
{
    if (text != nullptr && std::strcmp(text, "AttachmentsReady") == 0)
        UpdateAttachments();
}

bool ZNFE_GribEntity::WearSlot(const char* reference, uint32_t type1, uint32_t type2, const char* notA,
                               ZNFE_WornAttachment* worn, std::string* tag, std::string* shownName,
                               const ZNFE_GribAttachments** found)
{
    *found = nullptr;
    std::string name;
    int32_t set = 0;
    const ZNFE_GribAttachments* record =
        ResolveAttachment(reference, &name, &set) && !name.empty() ? GribRecord(name) : nullptr;
    if (record == nullptr) {
        *worn = ZNFE_WornAttachment();
        tag->clear();
        return true;
    }
    if (uint32_t(record->m_Type) != type1 && uint32_t(record->m_Type) != type2) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Error: '" << reference << notA;
        return false;
    }
    *found = record;
    if (!record->m_MeshTextNameID.IsEmpty())
        *shownName = GribText(record->m_MeshTextNameID.GetText());
    const ZNFE_AttachmentOffsets* offsets = nullptr;
    if (set >= 0 && uint32_t(set) < record->m_Offsets.GetCount())
        offsets = record->m_Offsets[uint32_t(set)];
    if (offsets == nullptr)
        set = 0;
    const std::string wornTag = name + ":" + std::to_string(set);
    if (wornTag != *tag) {
        // What is worn changed: the mesh is made again.
        worn->Mesh = record->m_MeshID.GetText();
        ++worn->Made;
        *tag = wornTag;
    }
    worn->Position = offsets != nullptr ? offsets->m_PositionOffset : XVector3{0.0f, 0.0f, 0.0f};
    worn->Orientation = offsets != nullptr ? offsets->m_OrientationOffset : XVector3{0.0f, 0.0f, 0.0f};
    worn->Scale = offsets != nullptr ? offsets->m_ScaleOffset : XVector3{1.0f, 1.0f, 1.0f};
    return true;
}

void ZNFE_GribEntity::UpdateAttachments()
{
    if (m_HasModel == 0 || m_Grib == nullptr)
        return;
    const std::string none = GribText("FETXT.None");
    std::string hatName = none;
    std::string glassesName = none;
    std::string tashName = none;
    std::string glovesName = none;
    bool allowsGlasses = true;
    bool allowsTash = true;
    bool showsEyebrows = true;

    const ZNFE_GribAttachments* hat = nullptr;
    if (WearSlot(m_Grib->m_Hat.GetText(), kAttachmentHat, kAttachmentPartialHat, "' is not a hat\n", &m_Hat, &m_HatTag,
                 &hatName, &hat) &&
        hat != nullptr) {
        allowsGlasses = hat->m_Glasses;
        allowsTash = hat->m_Tash;
        showsEyebrows = hat->m_Eyebrow;
    }
    const ZNFE_GribAttachments* record = nullptr;
    if (allowsGlasses)
        (void)WearSlot(m_Grib->m_Glasses.GetText(), kAttachmentGlasses, kAttachmentGlasses, "' is not glasses \n",
                       &m_Glasses, &m_GlassesTag, &glassesName, &record);
    else {
        m_Glasses = ZNFE_WornAttachment();
        m_GlassesTag.clear();
    }
    if (allowsTash)
        (void)WearSlot(m_Grib->m_Tash.GetText(), kAttachmentMustache, kAttachmentMustache, "' is not a Tash \n",
                       &m_Tash, &m_TashTag, &tashName, &record);
    else {
        m_Tash = ZNFE_WornAttachment();
        m_TashTag.clear();
    }

    // Gloves go on the hands, not the hat locator: only the mesh's name is kept.
    const std::string oldGloves = m_GlovesName;
    std::string name;
    int32_t set = 0;
    const char* reference = m_Grib->m_Gloves.GetText();
    const ZNFE_GribAttachments* gloves =
        ResolveAttachment(reference, &name, &set) && !name.empty() ? GribRecord(name) : nullptr;
    if (gloves == nullptr)
        m_GlovesName.clear();
    else if (gloves->m_Type != kAttachmentGloves)
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Error: '" << reference << "' is not Gloves \n";
    else {
        if (!gloves->m_MeshTextNameID.IsEmpty())
            glovesName = GribText(gloves->m_MeshTextNameID.GetText());
        m_GlovesName = gloves->m_MeshID.GetText();
    }
    if (m_GlovesName != oldGloves && m_AnimPlaying == 0) {
        m_ActorAnim = "InspectHands";
        ++m_HandInspections;
    }

    (void)ZNSetDataString("ZNFE.HatName", hatName.c_str()); // a menu without the texts shows none
    (void)ZNSetDataString("ZNFE.GlassesName", glassesName.c_str());
    (void)ZNSetDataString("ZNFE.GlovesName", glovesName.c_str());
    (void)ZNSetDataString("ZNFE.TashName", tashName.c_str());
    m_EyebrowWeight = showsEyebrows ? 0.0f : 1.0f;
}
