#pragma once
// MoviePlayerPC: the movie player of this platform, over FFmpeg's libraries (the platform's movie
// layer). Open reads the whole file through the data storages and opens it; Play starts it; the
// pictures are decoded when due and drawn over the game window while the service waits between
// frames. A path that leaves the data folders, a missing file or one that is no decodable movie
// fails Open with one line saying why; a movie that breaks while playing reports state 7. The
// movie's sound plays through the audio manager's output and the pictures follow it; with the
// game's sound off, without a sound runtime or with a broken sound stream (one line says why)
// the movie plays silently.
#include "code/brantle/flow/MoviePlayer.h"

#include <memory>
#include <string>

class PlatMoviePlayback;

class MoviePlayerPC : public MoviePlayer
{
public:
    MoviePlayerPC();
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
    void Wait(uint32_t ms) override;

    // The file a table path names for the language (one of the thirteen; any other keeps
    // English): lower-cased, the first "english" replaced by the language's name, '/' between
    // folders. False, with out empty, for a path that is empty, too long (255 characters), absolute
    // or climbs out with "..".
    static bool LocalisePath(const char* path, uint32_t language, std::string* out);

    // Pictures decoded and drawn since the last Play (for tests and the log).
    uint32_t GetPicturesDecoded() const;
    uint32_t GetPicturesShown() const;

private:
    MovieState StateOf(bool restart);
    // One error line when the movie's sound was dropped.
    void ReportSound(const char* file);

    std::unique_ptr<PlatMoviePlayback> m_Playback; // from Init to Quit
    bool m_Opened = false;
    bool m_Looping = false;
    bool m_Reported = false; // a failure while playing is logged once
    bool m_SoundReported = false;
};
