#pragma once
// The base of the online link's objects (machine, server, client, channel): one result code set
// once, the state bits the owner polls, the open/close/kill requests, and the log lines they all
// write. Each object advances only in its owner's Update:
//
//   closed --Open--> ... --> open --Close/Kill/failure--> unstable (clean-up) --> dead
//
// A set result is the close request: XONLINE_S_OK means closed politely, a negative code a
// failure. A dead object stays dead; its owner drops it.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>

constexpr ZefResult XONLINE_S_OK = ZefResult(0x00210001);
constexpr ZefResult XONLINE_E_FAIL = ZefResult(int32_t(0x80210001u));

class XOnlineObject : public ZefObjectBase
{
public:
    enum StateBit : int
    {
        kStateClosed = 0,
        kStateOpen = 1,
        kStateDead = 2,
        kStateUnstable = 3,
        kStateJoinable = 4, // the server only: it accepts joining clients
    };
    enum Kind : int
    {
        kKindChannel = 0,
        kKindClient = 1,
        kKindServer = 2,
        kKindMachine = 3,
    };

    // The class's per-update work, then its current step.
    virtual void Update() = 0;
    bool IsState(int state) const { return state >= 0 && state <= 4 && (m_StateBits & (1u << state)) != 0; }
    ZefResult GetResult() const { return m_Result; }
    void Open();
    void Close();
    // Ends the object with the code as its result (a zero code counts as XONLINE_E_FAIL, so a kill
    // always ends it).
    void Kill(ZefResult code);
    virtual const char* GetName() = 0;
    virtual int GetKind() const = 0;
    bool HasOpenRequest() const { return m_OpenRequest; }
    bool HasCloseRequest() const { return m_Result != 0; }
    static const char* GetStateName(int state);

    // Unsigned milliseconds on the link's clock; compare with IsTimeAtOrPast.
    static uint32_t Now();
    static bool IsTimeAtOrPast(uint32_t now, uint32_t time) { return int32_t(now - time) >= 0; }

protected:
    static constexpr int kStepNothing = -1;

    XOnlineObject() = default;
    bool HasResult() const { return m_Result != 0; }
    bool IsCloseRequested() const { return HasResult(); }
    void SetStateBits(uint32_t bits) { m_StateBits = bits; }
    // Stores the code unless a result is set, makes the step current, clears the open request,
    // leaves only kStateUnstable.
    void Fail(ZefResult code, int nextStep);
    // Dead: XONLINE_S_OK unless a result is set; nothing runs any more.
    void EndCleanUp();
    // The closed step's common part: an open request starts openStep, a close request goes to
    // cleanUpStep; answers whether it moved.
    bool StepClosed(const char* operation, int openStep, int cleanUpStep);
    // A close request moves to cleanUpStep ("close request detected"); answers whether it did.
    bool CloseRequestToCleanUp(const char* operation, int cleanUpStep);

    // "<name>::<operation> : <text>\n" on the information channel.
    void LogInfo(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The failure form: the name and operation, the failure mark on the error channel, then the
    // text.
    void LogFailure(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // "<name>::<operation><text>" for the link's notes (not open, dropped packets).
    void LogReport(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));

    ZefResult m_Result = S_OK;
    uint32_t m_StateBits = 1u << kStateClosed;
    int m_Step = 0;
    bool m_OpenRequest = false;
};
