#include "code/brantle/flow/MoviePlayerPC.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cctype>

MoviePlayerPC::~MoviePlayerPC()
{
    Quit();
}

bool MoviePlayerPC::LocalisePath(const char* path, uint32_t language, std::string* out)
{
    out->clear();
    if (path == nullptr || path[0] == '\0' || !ZefIsContainedPath(path))
        return false;
    std::string file(path);
    if (file.size() > 255)
        return false;
    for (char& c : file)
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    const char* name = ZNGetLanguageBankName(language, kLB_Full);
    const size_t english = file.find("english");
    if (name != nullptr && english != std::string::npos)
        file.replace(english, 7, name);
    *out = file;
    return true;
}

bool MoviePlayerPC::Init()
{
    m_Initialised = true;
    return true;
}

void MoviePlayerPC::Quit()
{
    m_Initialised = false;
}

bool MoviePlayerPC::Open(const char* path)
{
    std::string file;
    XTextStream& log = *ZefGetLogStream(kZefLogGameSet, kZefLogError);
    if (!LocalisePath(path, ZNGetCurrentLanguage(), &file)) {
        log << "MoviePlayerPC: refused movie path '" << (path != nullptr ? path : "") << "'\r\n";
        return false;
    }
    ZefPtr<XStream> stream;
    XStorage* storage = ZefGetDefaultStorage();
    if (storage == nullptr || ZefFailed(storage->OpenStream(file.c_str(), kZefOpenRead, stream.Put())))
        log << "MoviePlayerPC: no movie file '" << file.c_str() << "'\r\n";
    else
        log << "MoviePlayerPC: this build plays no video; movie '" << file.c_str() << "' is not shown\r\n";
    return false;
}

bool MoviePlayerPC::Close()
{
    return true;
}

bool MoviePlayerPC::Play(int32_t looping)
{
    m_Looping = looping == 1;
    return false; // nothing was opened
}

bool MoviePlayerPC::Stop()
{
    return true;
}

MovieState MoviePlayerPC::UpdateState()
{
    return kMovieFinished;
}

MovieState MoviePlayerPC::GetState()
{
    return kMovieFinished;
}

void MoviePlayerPC::GetVideoSize(uint32_t* width, uint32_t* height)
{
    *width = 0;
    *height = 0;
}
