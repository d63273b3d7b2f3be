#pragma once
// ZefAppBase: the application object, one for the whole run (the game builds it on the stack
// of its run function). It names the program, owns the multi-storage that every file is
// opened through, and declares the operations that Zef3dAppBase and ZefTaskAppBase give
// bodies to: the frame loop, start-up and shut-down, time scale and pausing, switches.
//
//   constructed -> Init(name) (runs AppInit) -> Run (frames until Quit) -> Shutdown -> destroyed
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

class TaskMessage;
class XMultiStorage;
class XStorage;

class ZefAppBase : public ZefObjectBase
{
public:
    ZefAppBase();
    ~ZefAppBase() override;
    ZefAppBase(const ZefAppBase&) = delete;
    ZefAppBase& operator=(const ZefAppBase&) = delete;

    // The application object is never counted away.
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    // A ".zip" archive (any case) or a folder, put in front of the multi-storage so the last
    // mounted bundle wins. The failure of the archive or folder is returned unchanged.
    virtual ZefResult MountBundle(const char* path);
    // At the end of the multi-storage when append is set, else in front.
    virtual ZefResult AddStorage(XStorage* storage, bool append);
    // Window messages (close, show, hide, focus) from the window procedure; 1 when handled.
    virtual int32_t HandleAppMessage(TaskMessage* message);
    // Returns the old scale.
    virtual float SetTimeScale(float scale);
    virtual ZefResult SetTime(uint32_t time);
    // Milliseconds of frame time the game's clock never got: what frames took beyond the
    // longest step a frame may make (a machine too slow to keep up), since start-up.
    virtual uint64_t GetDroppedFrameMs() const { return 0; }
    // 1 when it was already paused, else 0.
    virtual int32_t Pause();
    // 1 when it is still paused, else 0.
    virtual int32_t Unpause();
    // The main loop ends after the current frame.
    virtual ZefResult Quit();
    virtual ZefResult Run();
    virtual ZefResult AppInit();
    virtual ZefResult AppShutdown();
    // 1 when the program was asked to end, else 0.
    virtual int32_t PumpMessages();
    virtual ZefResult PreRun();
    virtual ZefResult Update(uint32_t elapsedMs);
    virtual ZefResult TaskUpdate(uint32_t frameMs);
    virtual ZefResult ShowDebugText(bool show);
    virtual ZefResult ReleaseDevices();
    virtual ZefResult RestoreDevices();
    virtual ZefResult PostDisplayInit();
    virtual ZefResult PostAudioInit();
    virtual ZefResult LoadConfig();
    // True when the switch was taken; the game reports those that nobody takes.
    virtual bool HandleOption(const char* name, const char* value);
    virtual ZefResult InitDisplay();

    // Names the program, builds the storages, publishes the multi-storage, runs AppInit.
    ZefResult Init(const char* name);
    // Runs AppShutdown, then clears the program's name.
    ZefResult Shutdown();

    const XString& GetName() const { return m_Name; }
    XMultiStorage* GetMultiStorage() const { return m_pMultiStorage.Get(); }
    XStorage* GetFileStorage() const { return m_pDefaultStorage.Get(); }

    // The application through which the game's code reaches these operations.
    static ZefAppBase* Get();

protected:
    XString m_Name;
    ZefPtr<XUnknown> m_pHttpServer;
    ZefPtr<XMultiStorage> m_pMultiStorage;
    ZefPtr<XStorage> m_pDefaultStorage;
};
