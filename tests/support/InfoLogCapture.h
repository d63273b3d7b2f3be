#pragma once
// What the game's information log (or another of its levels, or the engine's) receives while the
// capture lives.
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>

class InfoLogCapture
{
public:
    explicit InfoLogCapture(ZefLogChannel channel = kZefLogInformation, int set = kZefLogGameSet)
        : m_Log(ZefGetLogStream(set, channel)), m_Old(m_Log->GetStream()), m_Text(XStringStream::Create())
    {
        m_Log->SetStream(m_Text.Get());
    }
    ~InfoLogCapture() { m_Log->SetStream(m_Old.Get()); }
    InfoLogCapture(const InfoLogCapture&) = delete;
    InfoLogCapture& operator=(const InfoLogCapture&) = delete;
    std::string Text() const { return m_Text->GetString().GetText(); }

private:
    XTextStream* m_Log;
    ZefPtr<XStream> m_Old;
    ZefPtr<XStringStream> m_Text;
};
