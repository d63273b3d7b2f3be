/*
 * Sorts drawables into opaque, blended and cut-out, then gives shaders the attributes that suit
 * their class. In the update walk the static handlers talk through one field, m_current: a shader
 * or geo-set handler resets it, visits its contents, and writes what the image, blend and colour
 * handlers left there into its own flags. The shape handler collects one answer from its shader
 * and one from its geometry and merges them. The init walk starts from the class stored in a
 * shader's flags, so it has to follow the update walk if it is to act on that result.
 */
#include "engine/scene/actions/XTransparencyActions.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XShape.h"

ZEF_IMPLEMENT_CLASS(XUpdateTransparencyAction, XAction)
ZEF_IMPLEMENT_CLASS(XInitTransparencyAction, XAction)

namespace {
// Nodes, groups and cores walk as the root action does.
const XActionMethodRow kUpdateRows[] = {
    {&XImage::kClassGuid, &XUpdateTransparencyAction::UpdateImage, kActionModeExact, 0},
    {&XBlendModeGL::kClassGuid, &XUpdateTransparencyAction::UpdateBlendMode, kActionModeExact, 0},
    {&XColor4fSet::kClassGuid, &XUpdateTransparencyAction::UpdateColors, kActionModeExact, 0},
    {&XColor4ubSet::kClassGuid, &XUpdateTransparencyAction::UpdateColorBytes, kActionModeExact, 0},
    {&XSimpleShader::kClassGuid, &XUpdateTransparencyAction::UpdateShader, kActionModeExact, 0},
    {&XMultiTexFont::kClassGuid, &XUpdateTransparencyAction::UpdateShader, kActionModeExact, 0},
    {&XMultiTexFontPage::kClassGuid, &XUpdateTransparencyAction::UpdateShader, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XUpdateTransparencyAction::UpdateGeoSet, kActionModeExact, 0},
    {&XShape::kClassGuid, &XUpdateTransparencyAction::UpdateShape, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// Blend modes and vertex colours need no row of their own here, because InitShader reads the class
// from the shader's flags instead of deriving it again. The null row ends the table.
const XActionMethodRow kInitRows[] = {
    {&XImage::kClassGuid, &XInitTransparencyAction::InitImage, kActionModeExact, 0},
    {&XSimpleShader::kClassGuid, &XInitTransparencyAction::InitShader, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// Render attributes that the state manager applies without looking (the neutral blend).
constexpr uint8_t kIgnoredMark = 0x04;
// Vertex alpha bytes of 254 and 255 count as opaque.
constexpr uint8_t kOpaqueAlphaByte = 254;

// The cast is unchecked. It holds because kUpdateRows registers these handlers for
// XUpdateTransparencyAction; calling one with another action would break it.
XUpdateTransparencyAction* Update(XAction* action)
{
    return static_cast<XUpdateTransparencyAction*>(action);
}

// Null answers false, so UpdateShape can ask about a shape without a shader. The const_cast is
// there only to reach GetClass.
bool DerivesFrom(const XContainer* object, ZefClass* cls)
{
    return object != nullptr && const_cast<XContainer*>(object)->GetClass()->IsDerivedFrom(cls);
}

// The first attribute of the class in the shader, or null.
template <class T> T* Holds(XSimpleShader* shader)
{
    return static_cast<T*>(MField::FindKindOf(shader->m_Attributes.GetBlock(), &T::sClass));
}

// A new attribute marked changed, replaced by the resource manager's shared instance.
template <class T> ZefPtr<T> SharedAttribute(void (*set)(T*))
{
    ZefPtr<T> attribute(static_cast<T*>(T::sClass.CreateInstance()));
    // A failed creation leaves the member null, and InitShader's put step skips null attributes.
    if (attribute.Get() == nullptr)
        return attribute;
    set(attribute.Get());
    ZefMarkModified(attribute.Get());
    // Sharing comes last because the hook may answer an equal instance that is already in use, so
    // the values have to be final before it looks. The result may belong to others too and must
    // not be edited afterwards.
    return ZefPtr<T>(static_cast<T*>(ZefShareAttribute(attribute.Get())));
}
} // namespace
ZEF_ACTION_METHODS(XUpdateTransparencyAction, kUpdateRows)
ZEF_ACTION_METHODS(XInitTransparencyAction, kInitRows)

bool ZefBlendIsOn(const XBlendModeGL* blend)
{
    // A missing blend counts as off, as does one carrying the ignored mark whatever its factors
    // are. (SrcAlpha, OneMinusSrcAlpha) without the mark is on.
    if (blend == nullptr || (blend->GetInternalFlags() & kIgnoredMark) != 0)
        return false;
    return !(blend->m_SourceFactor == kBlendFactorOne && blend->m_DestFactor == kBlendFactorZero);
}

// Looks at the factors alone and not at the ignored mark, so callers that need a blend in effect
// must ask ZefBlendIsOn as well.
bool ZefBlendIsAdditive(const XBlendModeGL* blend)
{
    return blend != nullptr && blend->m_SourceFactor == kBlendFactorSrcAlpha && blend->m_DestFactor == kBlendFactorOne;
}

// --- Update -------------------------------------------------------------------------------

XUpdateTransparencyAction::~XUpdateTransparencyAction()
{
    if (m_target != nullptr)
        m_target->Release();
}

// The new target is AddRef'ed before the old one is released; in the other order, setting the same
// target again could destroy it in between.
ZefResult XUpdateTransparencyAction::SetTarget(ZefObjectBase* target)
{
    if (target != nullptr)
        target->AddRef();
    ZefObjectBase* old = m_target;
    m_target = target;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

// The setting outlasts a walk: PreApply resets m_current but leaves m_force alone.
ZefResult XUpdateTransparencyAction::SetForceTransparent(bool on)
{
    m_force = on;
    return S_OK;
}

void XUpdateTransparencyAction::ClearCaches()
{
    for (ZefRefArray& cache : m_caches)
        cache.Clear();
}

// Variants are copies of a shader as it was when first needed. Dropping them before each walk
// keeps a shader edited since then from being answered with an outdated copy.
ZefResult XUpdateTransparencyAction::PreApply(XContainer*)
{
    m_current = 0;
    ClearCaches();
    return S_OK;
}

ZefResult XUpdateTransparencyAction::PostApply(XContainer*)
{
    ClearCaches();
    return S_OK;
}

ZefResult XUpdateTransparencyAction::UpdateImage(XAction* action, XContainer* container)
{
    XUpdateTransparencyAction* update = Update(action);
    // Blended outranks the other classes, so a later image must not lower it, and the work of
    // classifying that image is saved.
    if (update->m_current == kTransparencyBlended)
        return S_OK;
    auto* image = static_cast<XImage*>(container);
    // Classifying a whole image cannot fail.
    (void)image->ClassifyAlpha();
    update->m_current = image->GetAlphaClass();
    return S_OK;
}

// Raises the class or leaves it as it is: a blend that is off does not undo what an image handler
// found before it.
ZefResult XUpdateTransparencyAction::UpdateBlendMode(XAction* action, XContainer* container)
{
    XUpdateTransparencyAction* update = Update(action);
    auto* blend = static_cast<XBlendModeGL*>(container);
    // Every blend that is on mixes with what is behind it, so it must be drawn after the opaque
    // shapes, not only the ones with a One factor; (One, Zero) is blending switched off, and an
    // ignored blend is never applied.
    if (update->m_force || ZefBlendIsOn(blend))
        update->m_current = kTransparencyBlended;
    return S_OK;
}

// One colour whose alpha is not exactly 1.0 makes the whole set blended, and the loop stops there.
// An alpha of 0.999 is enough, while an empty set stays opaque unless the force setting is on.
ZefResult XUpdateTransparencyAction::UpdateColors(XAction* action, XContainer* container)
{
    XUpdateTransparencyAction* update = Update(action);
    const auto& colors = static_cast<XColor4fSet*>(container)->m_Color;
    bool graded = update->m_force;
    for (uint32_t i = 0; !graded && i < colors.GetCount(); ++i)
        graded = colors[i].a != 1.0f;
    update->m_current = graded ? kTransparencyBlended : kTransparencyOpaque;
    return S_OK;
}

ZefResult XUpdateTransparencyAction::UpdateColorBytes(XAction* action, XContainer* container)
{
    XUpdateTransparencyAction* update = Update(action);
    const auto& colors = static_cast<XColor4ubSet*>(container)->m_Color;
    bool graded = update->m_force;
    // An alpha byte of 253 makes the set blended, while 254 still passes as opaque.
    for (uint32_t i = 0; !graded && i < colors.GetCount(); ++i)
        graded = colors[i].a < kOpaqueAlphaByte;
    update->m_current = graded ? kTransparencyBlended : kTransparencyOpaque;
    return S_OK;
}

// The reset keeps the class of a shader visited earlier from leaking into this one. After the
// visit m_current holds what this shader's own contents gave, and it stays there for UpdateShape
// to read. If the visit fails, the flags keep their old class.
ZefResult XUpdateTransparencyAction::UpdateShader(XAction* action, XContainer* container)
{
    XUpdateTransparencyAction* update = Update(action);
    update->m_current = kTransparencyOpaque;
    ZefResult result = action->VisitAsRoot(container);
    if (ZefFailed(result))
        return result;
    auto* shader = static_cast<XShader*>(container);
    // Forcing changes the stored class but not m_current, which is why UpdateShape tests m_force
    // again for itself.
    shader->m_Flags =
        ZefSetTransparencyClass(shader->m_Flags, update->m_force ? kTransparencyBlended : update->m_current);
    return S_OK;
}

// Works as UpdateShader does, for geometry: a set whose contents report nothing ends up opaque,
// because the reset value stands.
ZefResult XUpdateTransparencyAction::UpdateGeoSet(XAction* action, XContainer* container)
{
    XUpdateTransparencyAction* update = Update(action);
    update->m_current = kTransparencyOpaque;
    ZefResult result = action->VisitAsRoot(container);
    if (ZefFailed(result))
        return result;
    auto* set = static_cast<XGeoSet*>(container);
    set->m_Flags = ZefSetTransparencyClass(set->m_Flags, update->m_force ? kTransparencyBlended : update->m_current);
    return S_OK;
}

// Finds or makes the counterpart of a shader for another class. Both class arguments index
// m_caches, so they must be 0, 1 or 2. The variant is borrowed from the cache; a caller that keeps
// it beyond the walk needs its own reference.
ZefResult XUpdateTransparencyAction::VariantOf(XSimpleShader* source, uint32_t sourceClass, uint32_t wanted,
                                               XSimpleShader** variant)
{
    // A source is looked up by address in the cache of its own class, and the index found there is
    // valid in the other two caches as well.
    ZefRefArray& own = m_caches[sourceClass];
    for (int i = 0; i < own.GetCount(); ++i)
        if (own.At(i) == static_cast<XUnknown*>(source) && i < m_caches[wanted].GetCount()) {
            *variant = static_cast<XSimpleShader*>(m_caches[wanted].At(i));
            return S_OK;
        }
    // Index-aligned: the source in its own class's cache, a copy for each other class.
    ZefPtr<XSimpleShader> copies[3];
    // Both copies are made before anything is appended, so a failed copy leaves the three caches
    // aligned. The entry for sourceClass stays null here.
    for (uint32_t c = 0; c < 3; ++c) {
        if (c == sourceClass)
            continue;
        copies[c] = static_cast<XSimpleShader*>(XSimpleShader::sClass.CreateInstance());
        if (copies[c].Get() == nullptr || ZefFailed(XContainer::CopyFields(copies[c].Get(), source)))
            return E_OUTOFMEMORY;
        // The copy takes over the source's fields, so its class has to be overwritten with the one
        // it stands for.
        copies[c]->m_Flags = ZefSetTransparencyClass(copies[c]->m_Flags, c);
    }
    // For a source of class 0 and caches of length 4, index 4 becomes the source in cache 0, a
    // blended copy in cache 1 and a cut-out copy in cache 2.
    for (uint32_t c = 0; c < 3; ++c)
        if (m_caches[c].Append(c == sourceClass ? static_cast<XUnknown*>(source) : copies[c].Get()) == nullptr)
            return E_OUTOFMEMORY;
    *variant = static_cast<XSimpleShader*>(m_caches[wanted].At(m_caches[wanted].GetCount() - 1));
    return S_OK;
}

// Merges the classes of shader and geometry into the shape, then makes the shader agree. Example:
// an opaque shader (0) over vertex colours with an alpha byte of 128 gives geometry class 1 and so
// shape class 1; the shape receives a blended variant, and the source shader keeps class 0 for
// other shapes that use it.
ZefResult XUpdateTransparencyAction::UpdateShape(XAction* action, XContainer* container)
{
    XUpdateTransparencyAction* update = Update(action);
    auto* shape = static_cast<XShape*>(container);
    XContainer* shader = shape->m_Shader;

    update->m_current = kTransparencyOpaque;
    // An environment map shader is not visited, so it adds nothing beyond the opaque value set
    // above.
    if (shader != nullptr && !DerivesFrom(shader, &XEnvironmentMapShader::sClass)) {
        ZefResult result = action->Dispatch(shader);
        if (ZefFailed(result))
            return result;
    }
    // Saved before the reset, since the geometry handlers report through the same field.
    const uint32_t fromShader = update->m_current;
    update->m_current = kTransparencyOpaque;
    // Under a multi-texture shader the geometry is not asked, so graded vertex colours do not make
    // such a shape blended. A shape without a shader skips this step too.
    if (shader != nullptr && !DerivesFrom(shader, &XMultiTexShader::sClass) && shape->m_Geometry != nullptr) {
        ZefResult result = action->Dispatch(shape->m_Geometry);
        if (ZefFailed(result))
            return result;
    }
    const uint32_t fromGeometry = update->m_current;

    // Blended wins over cut-out, and cut-out over opaque, whichever side reported it.
    uint32_t shapeClass = kTransparencyOpaque;
    if (update->m_force || fromShader == kTransparencyBlended || fromGeometry == kTransparencyBlended)
        shapeClass = kTransparencyBlended;
    else if (fromShader == kTransparencyCutOut || fromGeometry == kTransparencyCutOut)
        shapeClass = kTransparencyCutOut;
    shape->SetTransparencyClass(shapeClass);

    // Variants exist for simple shaders only. With another kind of shader, or none, the shape's
    // own class is the whole result.
    if (!DerivesFrom(shader, &XSimpleShader::sClass))
        return S_OK;
    auto* simple = static_cast<XSimpleShader*>(shader);
    const uint32_t shaderClass = ZefGetTransparencyClass(simple->m_Flags);
    if (shaderClass == shapeClass)
        return S_OK;
    // Has to come before VariantOf: the two-bit field has room for a value beyond the three
    // classes, which would index past the end of m_caches.
    if (shaderClass == kTransparencyInvalid || shapeClass == kTransparencyInvalid) {
        ZefReportError("Unknown transparency setting\r\n");
        return E_FAIL;
    }
    XSimpleShader* variant = nullptr;
    ZefResult result = update->VariantOf(simple, shaderClass, shapeClass, &variant);
    if (ZefFailed(result))
        return result;
    shape->SetShader(variant);
    return S_OK;
}

// --- Init ---------------------------------------------------------------------------------

XInitTransparencyAction::XInitTransparencyAction()
{
    // These attributes are built once per action, and the same objects are handed to each shader
    // that needs them.
    m_gradedBlend = SharedAttribute<XBlendModeGL>([](XBlendModeGL* blend) {
        blend->SetSourceFactor(kBlendFactorSrcAlpha);
        blend->SetDestFactor(kBlendFactorOneMinusSrcAlpha);
    });
    // Off on both counts for ZefBlendIsOn: the factors are (One, Zero) and the ignored mark is
    // set.
    m_neutralBlend = SharedAttribute<XBlendModeGL>([](XBlendModeGL* blend) {
        blend->SetSourceFactor(kBlendFactorOne);
        blend->SetDestFactor(kBlendFactorZero);
        blend->SetInternalFlags(uint8_t(blend->GetInternalFlags() | kIgnoredMark));
    });
    m_noDepthWrites = SharedAttribute<XZBufferWriteEnable>([](XZBufferWriteEnable* z) { z->SetEnable(false); });
    // Meant for additive blends: an alpha of 0.05 is rejected and 0.2 passes, so faint parts
    // survive while nearly empty ones are dropped.
    m_lowAlphaTest = SharedAttribute<XAlphaTest>([](XAlphaTest* test) {
        test->SetEnable(true);
        test->SetRefValue(0.1f);
        test->SetCompareFunction(kCompareFunctionGreater);
    });
    // Lets through full alpha only: 0.5 is rejected and 1.0 passes.
    m_fullAlphaTest = SharedAttribute<XAlphaTest>([](XAlphaTest* test) {
        test->SetEnable(true);
        test->SetRefValue(1.0f);
        test->SetCompareFunction(kCompareFunctionGreaterEqual);
    });
}

XInitTransparencyAction::~XInitTransparencyAction()
{
    if (m_target != nullptr)
        m_target->Release();
}

ZefResult XInitTransparencyAction::SetTarget(ZefObjectBase* target)
{
    if (target != nullptr)
        target->AddRef();
    ZefObjectBase* old = m_target;
    m_target = target;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

// Reads the class the image already has. Unlike UpdateImage it does not call ClassifyAlpha, so the
// classification has to be done beforehand.
ZefResult XInitTransparencyAction::InitImage(XAction* action, XContainer* image)
{
    static_cast<XInitTransparencyAction*>(action)->m_current = static_cast<XImage*>(image)->GetAlphaClass();
    return S_OK;
}

// Adds the attributes that the shader's class calls for and writes the final class back. An opaque
// shader gets nothing unless its images change the class or it carries an additive blend.
ZefResult XInitTransparencyAction::InitShader(XAction* action, XContainer* container)
{
    auto* init = static_cast<XInitTransparencyAction*>(action);
    auto* shader = static_cast<XSimpleShader*>(container);
    init->m_current = ZefGetTransparencyClass(shader->m_Flags);
    if (init->m_current == kTransparencyOpaque) {
        // Its images may know better.
        ZefResult result = action->VisitAsRoot(shader);
        if (ZefFailed(result))
            return result;
    }
    auto put = [shader](XAttribute* attribute) {
        if (attribute != nullptr)
            shader->SetAttribute(attribute);
    };
    XBlendModeGL* blend = Holds<XBlendModeGL>(shader);
    // A blend that is already on is kept, so a shader's own factors win over the graded default.
    // Depth writes go off either way, so that the surface does not hide what is drawn behind it
    // later.
    if (init->m_current == kTransparencyBlended) {
        if (!ZefBlendIsOn(blend))
            put(init->m_gradedBlend.Get());
        put(init->m_noDepthWrites.Get());
    } else if (init->m_current == kTransparencyCutOut && Holds<XAlphaTest>(shader) == nullptr) {
        // A cut-out shader with its own alpha test does not come here. The full test would reject
        // the partly transparent texels that an additive blend is there to show, so that case gets
        // the low one.
        if (ZefBlendIsOn(blend))
            put(ZefBlendIsAdditive(blend) ? init->m_lowAlphaTest.Get() : init->m_fullAlphaTest.Get());
        // Reached without a test when blending was off: full alpha passes, the rest is cut away,
        // and the neutral blend is put beside the test.
        if (Holds<XAlphaTest>(shader) == nullptr) {
            put(init->m_fullAlphaTest.Get());
            put(init->m_neutralBlend.Get());
        }
    }
    // Looked up again because the steps above may have put a different blend into the shader.
    blend = Holds<XBlendModeGL>(shader);
    if (ZefBlendIsOn(blend) && ZefBlendIsAdditive(blend)) {
        put(init->m_noDepthWrites.Get());
        // An additive blend makes the shader blended whatever its class was. A cut-out one with
        // (SrcAlpha, One) leaves with the low alpha test, no depth writes and class 1.
        init->m_current = kTransparencyBlended;
    }
    shader->m_Flags = ZefSetTransparencyClass(shader->m_Flags, init->m_current);
    return S_OK;
}
