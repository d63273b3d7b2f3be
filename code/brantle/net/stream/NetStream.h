#pragma once
// NetStream: the byte form of every net message and lobby message. One container becomes a
// compact, tagless byte string and back:
//
//   class index   1 byte     the position of the container's class in the stream's class table
//   fields        ...        every field of the class, the parent's first, in field-index order
//
// Fields by value type, all little-endian: Boolean, Int8, Uint8 1 byte; Int16, Uint16 2 bytes;
// Int32, Uint32, Bitfield32, Float32, Enum 4 bytes; String its bytes and a zero byte; Container
// the contained container whole (its own class index first); Vector3f 12 bytes; Matrix4f 64 bytes.
// An array is a 16-bit element count and the elements. Other types (64-bit numbers, pointers,
// interfaces, other compounds) travel as nothing. Both ends must register the same classes in the
// same order and agree on every class's fields: nothing on the wire names them.
//
//   NetStream stream;
//   stream.RegisterClass(ClientMsg::kClassGuid);                 // index 0, and so on
//   if (stream.WriteToBuffer(message) == S_OK) {
//       uint32_t length = 0;
//       const uint8_t* bytes = stream.GetWrittenData(&length);   // send exactly these
//   }
//   stream.SetReadPosition(packet, packetLength);
//   ZefPtr<XContainer> received = stream.Read();                 // null: a bad packet, dropped
//
// Reading is bounded: the class index, every count and every text are checked against the table
// and the bytes left, a contained container must be of the class its field holds, nesting is
// limited, and enumerations must be in range. A bad packet is dropped whole with one line on the
// error log; nothing is read past its end. A null contained container travels as the class index
// 0xFF, which no class has (the table holds at most 255), and is read back as null. Main thread only.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class XContainer;
class XContainerClass;
class XField;
class XString;

class NetStream
{
public:
    // The class table holds at most this many classes (the index is one byte, and 0xFF stands for
    // a null contained container).
    static constexpr uint32_t kMaxClasses = 255;
    static constexpr uint8_t kNoContainer = 0xFF;
    // The largest message: what one frame of the online link carries (a 16-bit frame length
    // with a 4-byte header). A validation with a long task schedule needs several KiB.
    static constexpr uint32_t kMaxMessageBytes = 0xFFFF - 4;
    // Contained containers nest at most this deep.
    static constexpr uint32_t kMaxDepth = 16;
    // The most elements of one array (its count is 16 bits).
    static constexpr uint32_t kMaxArrayCount = 0xFFFF;

    NetStream() = default;
    NetStream(const NetStream&) = delete;
    NetStream& operator=(const NetStream&) = delete;

    // Appends the class of the GUID to the class table. A class may stand more than once: writing
    // uses its first position, reading maps every position to it. E_FAIL (logged) for a GUID of
    // no registered container class or a full table.
    ZefResult RegisterClass(const ZefGuid& classGuid);
    uint32_t GetClassCount() const { return uint32_t(m_Classes.size()); }
    // The class at a table position, or null.
    XContainerClass* GetClassAt(uint32_t index) const;

    // The bytes WriteToBuffer writes for the container's fields, without its class index byte;
    // 0 for null or a container that cannot be written (reported).
    uint32_t GetContainerSize(const XContainer* container);
    // Writes the container into the stream's buffer (reused from message to message; it never
    // shrinks). S_OK when written; S_FALSE and no bytes when its class is not in the table (a
    // packet without data, as the network game service sends for such a message); E_FAIL, no
    // bytes, for null, a contained class not in the table, nesting too deep, an array of more
    // than 65535 elements or a message larger than kMaxMessageBytes (each reported).
    ZefResult WriteToBuffer(const XContainer* container);
    // The bytes of the last WriteToBuffer (the caller sends or copies them before the next one).
    const uint8_t* GetWrittenData(uint32_t* length) const;

    // The received packet to read from; the caller keeps the bytes alive while it reads.
    void SetReadPosition(const uint8_t* data, uint32_t length);
    uint32_t GetBytesLeft() const { return m_ReadLength - m_ReadOffset; }
    // One container from the read position, held for the caller; the position then follows it.
    // Null for a bad packet: one line on the error log, and the rest of the packet is dropped.
    ZefPtr<XContainer> Read();

private:
    class Sink;
    class Counter;
    class Writer;
    struct Failure;

    bool WriteContainer(const XContainer* container, Sink& sink, uint32_t depth);
    bool WriteField(const XContainer* container, const XField* field, Sink& sink, uint32_t depth);
    int FindClass(const XContainerClass* cls) const;

    ZefPtr<XContainer> ReadContainer(const XField* holder, uint32_t depth);
    bool ReadField(XContainer* container, const XField* field, uint32_t depth);
    bool ReadText(XString* text);
    bool ReadBytes(void* out, uint32_t length);
    bool Refuse(const char* reason, const char* name = nullptr);
    // Whether a contained container of the class may stand in the field (a field that names no
    // class takes any container).
    bool FieldHolds(const XField* field, const XContainerClass* cls);
    // Reports a field of a type the stream cannot carry, once per field.
    void ReportUnstreamable(const char* operation, const XContainer* container, const XField* field, const char* what);

    std::vector<XContainerClass*> m_Classes;
    std::vector<uint8_t> m_Buffer;
    uint32_t m_Written = 0;
    const uint8_t* m_Read = nullptr;
    uint32_t m_ReadLength = 0;
    uint32_t m_ReadOffset = 0;
    bool m_ReadFailed = false;
    std::unordered_set<const XField*> m_Reported;
    std::unordered_map<const XField*, const XContainerClass*> m_HeldClasses;
};
