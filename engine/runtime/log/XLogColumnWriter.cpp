#include "engine/runtime/log/XLogColumnWriter.h"

#include "engine/runtime/io/XLinePrefixStream.h"
#include "engine/runtime/io/XTextStream.h"

#include <cstdio>

XLogColumnWriter::~XLogColumnWriter()
{
    Close();
}

void XLogColumnWriter::UnitStarted(ZefUnit* unit)
{
    Close();
    if (!unit)
        return;
    m_Set = unit->EngineUnit ? kZefLogEngineSet : kZefLogGameSet;
    char prefix[80];
    snprintf(prefix, sizeof prefix, "%-10s | ", unit->Name ? unit->Name : "");
    for (int c = 0; c < kChannels; ++c) {
        XTextStream* log = ZefGetLogStream(m_Set, ZefLogChannel(c));
        // The column writes through the log stream's own byte stream, so the log's prefix comes first.
        XLinePrefixStream* column = XLinePrefixStream::Create(log->GetStream(), prefix);
        m_pStreams[c] = new XTextStream(column);
    }
}

void XLogColumnWriter::UnitStopped(ZefUnit*)
{
    Close();
}

void XLogColumnWriter::Close()
{
    for (XTextStream*& s : m_pStreams) {
        delete s;
        s = nullptr;
    }
}

XTextStream* XLogColumnWriter::GetStream(ZefLogChannel channel)
{
    int c = int(channel);
    if (c < 0 || c >= kChannels)
        c = kZefLogError;
    return m_pStreams[c] ? m_pStreams[c] : ZefGetLogStream(m_Set, ZefLogChannel(c));
}

XTextStream* XLogColumnWriter::GetColumn(ZefLogChannel channel) const
{
    int c = int(channel);
    return c >= 0 && c < kChannels ? m_pStreams[c] : nullptr;
}

XTextStream* ZefGetUnitLogStream(ZefUnit& unit, ZefLogChannel channel)
{
    auto* columns = dynamic_cast<XLogColumnWriter*>(unit.Hook);
    XTextStream* column = columns ? columns->GetColumn(channel) : nullptr;
    return column ? column : ZefGetLogStream(unit.EngineUnit ? kZefLogEngineSet : kZefLogGameSet, channel);
}

namespace {
ZefUnitHook* CreateUnitLogColumns()
{
    // Held by its unit for the whole run and never freed: units outlive every other static.
    return new XLogColumnWriter;
}

// Units sit below the log: the log hands them their columns' factory before main runs.
const struct UnitLogColumnsInstaller
{
    UnitLogColumnsInstaller() { ZefSetUnitHookFactory(CreateUnitLogColumns); }
} sUnitLogColumnsInstaller;
} // namespace
