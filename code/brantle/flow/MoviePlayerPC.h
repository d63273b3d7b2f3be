#pragma once
// MoviePlayerPC: the movie player of this platform. The program is built without a video decoder,
// so no movie is ever shown: Open refuses every movie with one line saying why (a path that leaves
// the data folders, a missing file, or no decoder), and the movie service then reports the movie
// complete at once, as after a skipped one; the flow goes straight on.
#include "code/brantle/flow/MoviePlayer.h"

#include <string>

class MoviePlayerPC : public MoviePlayer
{
public:
    ~MoviePlayerPC() override;

    bool Init() override;
    void Quit() override;
    bool Open(const char* path) override;
    bool Close() override;
    bool Play(int32_t looping) override;
    bool Stop() override;
    MovieState UpdateState() override;
    MovieState GetState() override;
    void GetVideoSize(uint32_t* width, uint32_t* height) override;

    // The file a table path names for the language (one of the thirteen; any other keeps
    // English): lower-cased, the first "english" replaced by the language's name, '/' between
    // folders. False, with out empty, for a path that is empty, too long (255 characters), absolute
    // or climbs out with "..".
    static bool LocalisePath(const char* path, uint32_t language, std::string* out);

private:
    bool m_Initialised = false;
    bool m_Looping = false;
};
