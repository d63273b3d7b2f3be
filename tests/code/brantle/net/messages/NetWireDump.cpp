// Writes the golden net messages for the independent wire reader (tools/netwire.py), one JSON line
// each: the bytes the network game's stream writes and the record's fields as this program holds
// them; then the checksums of the turn-end validation with the values they were made from.
//   {"kind": "message", "name": ..., "hex": ..., "record": {"class": ..., "fields": {...}}}
//   {"kind": "inventory", "text": ..., "checksum": n}
//   {"kind": "vector", "bits": [x, y, z], "checksum": n}
//   {"kind": "matrix", "bits": [16 patterns], "checksum": n}
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "tests/code/brantle/net/messages/NetMessageSamples.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

std::string BitsList(const float* values, int count)
{
    std::string list = "[";
    for (int i = 0; i < count; ++i)
        list += (i > 0 ? ", " : "") + std::to_string(Bits(values[i]));
    return list + "]";
}

} // namespace

int main()
{
    if (ZefFailed(ZefRegisterPendingClasses()))
        return 1;
    NetStream stream;
    if (ZefFailed(ZNRegisterNetGameClasses(&stream)))
        return 1;
    for (const GoldenMessage& golden : GoldenMessages()) {
        if (stream.WriteToBuffer(golden.Message.Get()) != S_OK)
            return 1;
        uint32_t length = 0;
        const uint8_t* data = stream.GetWrittenData(&length);
        std::string hex;
        for (uint32_t i = 0; i < length; ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", data[i]);
            hex += pair;
        }
        std::printf("{\"kind\": \"message\", \"name\": \"%s\", \"hex\": \"%s\", \"record\": %s}\n", golden.Name.c_str(),
                    hex.c_str(), RecordAsJson(golden.Message.Get()).c_str());
    }
    std::mt19937 random(7);
    for (int i = 0; i < 4; ++i) {
        ZefPtr<WeaponInventory> inventory(static_cast<WeaponInventory*>(WeaponInventory::sClass.CreateInstance()));
        for (uint32_t id = 0; id < kInventorySize; ++id)
            if (random() % 3 == 0)
                inventory->SetAmount(id, random() % 2 == 0 ? WeaponInventory::kUnlimited : random() % 10);
        XString text;
        inventory->ToString(&text);
        std::printf("{\"kind\": \"inventory\", \"text\": \"%s\", \"checksum\": %u}\n", text.GetText(),
                    ZNInventoryChecksum(inventory.Get()));
    }
    const float vectors[][3] = {{1.0f, 2.0f, 3.0f}, {-0.5f, 1e20f, 0.0f}, {3.25f, -7.0f, 1e-30f}};
    for (const auto& v : vectors)
        std::printf("{\"kind\": \"vector\", \"bits\": %s, \"checksum\": %u}\n", BitsList(v, 3).c_str(),
                    ZNVectorChecksum(XVector3{v[0], v[1], v[2]}));
    XMatrix4 matrix{};
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = float(i) * -1.75f + 0.5f;
    std::printf("{\"kind\": \"matrix\", \"bits\": %s, \"checksum\": %u}\n", BitsList(matrix.m, 16).c_str(),
                ZNMatrixChecksum(matrix));
    (void)ZefGetCore()->ReleaseAllServices(); // the dump is written: nothing left to report
    return 0;
}
