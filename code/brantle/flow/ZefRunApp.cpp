// The game's run: its switches published, its application object built, started, run and
// shut down.
#include "code/brantle/flow/ZefRunApp.h"

#include "code/brantle/flow/BrantleApp.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/kernel/app/ZefProgramEntry.h"
#include "engine/runtime/log/ZefLog.h"

int ZefRunApp(const char* commandLine)
{
    ZefPublishArguments(ZefSplitSwitches(commandLine ? commandLine : ""));
    int result = 0;
    {
        BrantleApp app;
        // Without a display or its core services there is nothing to run.
        if (ZefFailed(app.Init(kZefInstanceName)) || ZefFailed(app.Run()))
            result = 1;
        (void)app.Shutdown(); // the run's answer is the program's
    }
    ZefClearArguments();
    return result;
}
