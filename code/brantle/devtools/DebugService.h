#pragma once
// The debug service as the rest of the game reaches it: coloured dots at world positions and
// timed automatic screenshots. The service itself (a developer aid with its own dot sprites and
// telnet screen) is not part of the program yet, so GetInstance answers null and every caller
// tests for it:
//
//   if (DebugService* debug = DebugService::GetInstance())
//       debug->AddDot(position, 3.0f, 3.0f);
//
// The service, once built, derives from this and is the single instance while it lives.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "engine/runtime/math/XVector3.h"

class DebugService : public ZNSingleInstance<DebugService>
{
public:
    // A dot at the position with the size (width, height), in the colour the data value
    // "Debug.DotColour" holds at this moment.
    virtual void AddDot(const XVector3& position, float width, float height) = 0;
    // On: the next automatic screenshot is due one screenshot interval from now; off: none due.
    virtual void SetAutoScreenshot(bool on) = 0;

protected:
    DebugService() = default;
    virtual ~DebugService() = default;
};
