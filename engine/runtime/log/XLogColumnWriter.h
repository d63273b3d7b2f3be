#pragma once
// XLogColumnWriter: the log columns of one unit. While the unit runs it offers four streams
// (information, console, warning, error), each writing "%-10s | " with the unit's name before
// every line into the matching log stream of the unit's sink set (engine or game).
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefUnit.h"

class XLinePrefixStream;
class XTextStream;

class XLogColumnWriter : public ZefUnitHook
{
public:
    XLogColumnWriter() = default;
    ~XLogColumnWriter();
    XLogColumnWriter(const XLogColumnWriter&) = delete;
    XLogColumnWriter& operator=(const XLogColumnWriter&) = delete;

    void UnitStarted(ZefUnit* unit) override;
    void UnitStopped(ZefUnit* unit) override;

    // The unit's stream of a channel; while the unit is not running, the log stream itself.
    XTextStream* GetStream(ZefLogChannel channel);
    // The unit's own column stream; null while the unit is not running.
    XTextStream* GetColumn(ZefLogChannel channel) const;

private:
    void Close();

    static constexpr int kChannels = 4;
    XTextStream* m_pStreams[kChannels] = {};
    int m_Set = kZefLogGameSet;
};

// The stream of a unit's log column for a channel: its column while the unit runs, else the
// log stream of the unit's sink set. Valid until the unit stops; ask again rather than keep it.
XTextStream* ZefGetUnitLogStream(ZefUnit& unit, ZefLogChannel channel);
