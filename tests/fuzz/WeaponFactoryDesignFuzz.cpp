// libFuzzer target: arbitrary bytes as a team's custom weapon design from another player (both
// parts, every field: enumerations and counts of any value, NaN and infinite factors, names of
// any length and bytes, any number of model parts). Whatever comes, the check neither crashes nor
// reads out of range, and a design it lets through assembles onto the stock weapons into finite
// values, with an impulse radius of at least 48 and no bomblets on the cluster part.
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/WeaponFactoryDesign.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Consumes the input from front to back and yields zeros once it runs out, so an input of any
// length, even an empty one, fills both designs without a read past its end.
struct Reader
{
    const uint8_t* Data;
    size_t Size;
    uint32_t Word()
    {
        uint32_t v = 0;
        // With fewer than four bytes left, the copy takes what remains and the other bytes of v
        // stay zero: on a little-endian machine a final 05 01 reads as 261.
        const size_t n = Size < 4 ? Size : 4;
        std::memcpy(&v, Data, n);
        Data += n;
        Size -= n;
        return v;
    }
    uint8_t Byte()
    {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
    float Float()
    {
        // Copies the bits instead of converting the number, so NaN and infinities get through: the
        // word 0x7FC00000 becomes NaN, where a conversion would give a large finite value.
        const uint32_t bits = Word();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A text of up to 255 bytes (no terminator inside).
    std::string Text()
    {
        const size_t length = Byte();
        std::string text;
        for (size_t i = 0; i < length && Size > 0; ++i) {
            const uint8_t c = Byte();
            // A zero byte becomes 1 because the callers pass the text on through c_str(), where a
            // zero would end it early.
            text += char(c == 0 ? 1 : c);
        }
        return text;
    }
};

// Sets 0 to 8 texts: a first byte of 20 gives 20 % 9 = 2. If Edit returns null, no text bytes are
// consumed and the next field is read from there.
void FillTexts(Reader& in, MFieldArray<XString>& texts)
{
    const uint32_t count = in.Byte() % 9;
    XString* elements = texts.Edit(count);
    for (uint32_t i = 0; elements != nullptr && i < count; ++i)
        elements[i] = in.Text().c_str();
}

// The order of these calls is the input format: moving, adding or dropping one shifts the bytes
// that reach the later fields and gives saved inputs another meaning. Enumerations are cast from
// whole words with no range check, so CheckWeaponFactoryDesign also meets values that have no
// enumerator.
void Fill(Reader& in, WeaponFactoryContainer& r)
{
    r.SetName(in.Text().c_str());
    r.SetType(WeaponFactoryTypeEnum(in.Word()));
    r.SetDetonate(WeaponFactoryDetonateEnum(in.Word()));
    r.SetHoming(in.Byte() & 1);
    r.SetHomingAvoidLand(in.Byte() & 1);
    r.SetEffectedByWind(in.Byte() & 1);
    r.SetPoison(in.Byte() & 1);
    r.SetRetreatTime(int32_t(in.Word()));
    r.SetGribDamageRadius(in.Float());
    r.SetGribDamageMagnitude(in.Float());
    r.SetLandDamageRadius(in.Float());
    r.SetProjectileCollisionRadius(in.Float());
    r.SetPush(in.Float());
    r.SetFuseTime(int32_t(in.Word()));
    FillTexts(in, r.m_GraphicalResourceID);
    FillTexts(in, r.m_GraphicalLocatorID);
    r.SetArielFX(in.Text().c_str());
    r.SetPayloadResourceId(WeaponPayLoadEnum(in.Word()));
    r.SetProjectileLaunchType(WeaponFactoryLaunchEnum(in.Word()));
    r.SetProjectilePowersUp(in.Byte() & 1);
    r.SetProjectileNumClusters(in.Word());
    r.SetProjectileMaxPower(in.Float());
    r.SetClusterSpread(in.Float());
    r.SetClusterMaxSpeed(in.Float());
}

template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

void CheckFinite(const PayloadWeaponPropertiesContainer& p)
{
    const float values[] = {p.GetLandDamageRadius(),
                            p.GetGribDamageRadius(),
                            p.GetGribDamageMagnitude(),
                            p.GetImpulseMagnitude(),
                            p.GetImpulseRadius(),
                            p.GetRadius(),
                            p.GetScale(),
                            p.GetBasePower(),
                            p.GetMaxPower(),
                            p.GetBombletMaxSpeed(),
                            p.GetBombletMinSpeed()};
    // Comes before the range test below because a NaN compares false with both limits there and
    // would slip through.
    for (float v : values)
        if (!std::isfinite(v))
            std::abort();
    if (p.GetImpulseRadius() < 48.0f || p.GetScale() <= 0.0f)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    ZefPtr<WeaponFactoryContainer> weapon = New<WeaponFactoryContainer>();
    ZefPtr<WeaponFactoryContainer> cluster = New<WeaponFactoryContainer>();
    Fill(in, *weapon);
    // Reads on from where the weapon's fields ended, so a short input leaves the cluster with
    // zeros and empty texts.
    Fill(in, *cluster);
    (void)FactoryProjectileResourceName(weapon->GetPayloadResourceId()); // any id: a name or nothing
    if (CheckWeaponFactoryDesign(*weapon, *cluster) != nullptr)
        return 0;
    FactorySettingsContext context;
    context.WindEffectMore = in.Byte() & 1;
    context.SuperFactor = (in.Byte() & 1) ? 2.0f : 1.0f;
    ZefPtr<PayloadWeaponPropertiesContainer> main =
        weapon->GetHoming()
            ? ZefPtr<PayloadWeaponPropertiesContainer>(New<HomingPayloadWeaponPropertiesContainer>().Get())
            : New<PayloadWeaponPropertiesContainer>();
    main->SetScale(1.0f);
    main->SetImpulseRadius(55.0f);
    ApplyFactorySettings(main.Get(), *weapon, FactoryDamageScale(*weapon), false, context);
    CheckFinite(*main);
    // A cluster count of zero or the bomber launch builds no bomblet record, so the cluster design
    // is then checked but not applied.
    if (weapon->GetProjectileNumClusters() > 0 && weapon->GetProjectileLaunchType() != kWL_Bomber) {
        ZefPtr<PayloadWeaponPropertiesContainer> bomblet = New<PayloadWeaponPropertiesContainer>();
        // Starts below the 48 that CheckFinite demands, so the check passes only if
        // ApplyFactorySettings raises the radius; the main record starts above it, at 55.
        bomblet->SetImpulseRadius(35.0f);
        ApplyFactorySettings(bomblet.Get(), *cluster, float(weapon->GetProjectileNumClusters()), true, context);
        CheckFinite(*bomblet);
        if (bomblet->GetNumBomblets() != 0)
            std::abort();
    }
    return 0;
}
