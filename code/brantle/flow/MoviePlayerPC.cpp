/*
 * Plays one movie at a time for the movie service by driving a PlatMoviePlayback that lives from
 * Init to Quit. Open turns a table path into a file name, reads the whole file into memory and
 * hands the bytes to the playback, which gets its sound output through OpenMovieSound. After Play,
 * UpdateState advances the movie and Wait runs it between frames, while StateOf turns the
 * playback's state into a MovieState. m_Opened guards nearly all of this: without an opened movie
 * the state is finished and the video size is zero.
 */
#include "code/brantle/flow/MoviePlayerPC.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/app/XAudioManager.h"
#include "engine/kernel/app/ZefWndProc.h"
#include "engine/platform/movie/PlatMovie.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefMainWindow.h"

#include <cctype>
#include <vector>

namespace {

XTextStream& MoviePlayerInfo()
{
    return *ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
}

XTextStream& MoviePlayerError()
{
    return *ZefGetLogStream(kZefLogGameSet, kZefLogError);
}

// The whole file, at most the largest movie the layer takes (a longer one fails the open).
bool ReadWholeMovie(XStream* stream, std::vector<uint8_t>* bytes)
{
    // A file of 150000 bytes arrives as 65536, 65536 and 18928 bytes if each read fills its chunk;
    // a further read then finds the end.
    constexpr uint32_t kChunk = 1u << 16;
    bytes->clear();
    for (;;) {
        const size_t used = bytes->size();
        // Tested before each read, so the buffer passes the limit by one chunk at most, however
        // long the file is.
        if (used > PlatMovie::kMaxBytes)
            return true; // the movie layer names the reason
        bytes->resize(used + kChunk);
        uint32_t read = 0;
        const ZefResult r = stream->Read(bytes->data() + used, kChunk, &read);
        // The buffer is cut to what was really read before the result is looked at, so bytes that
        // come together with an end-of-data result are kept. A count larger than the chunk adds
        // nothing.
        bytes->resize(used + (read <= kChunk ? read : 0));
        if (read == 0 || r == ZEF_E_ENDOFDATA)
            return r == ZEF_E_ENDOFDATA || ZefSucceeded(r);
        if (ZefFailed(r))
            return false;
    }
}

PlatWindow* MovieWindow()
{
    return static_cast<PlatWindow*>(ZefGetMainWindow());
}

// The movie's sound goes through the audio manager's output, as every other sound of the game.
class MovieSoundOut : public PlatMovieSoundOut
{
public:
    // Takes over the stream, which then lives exactly as long as this wrapper.
    explicit MovieSoundOut(std::unique_ptr<XAudioStream> stream) : m_stream(std::move(stream)) {}
    uint32_t Write(const int16_t* samples, uint32_t frames) override { return m_stream->Write(samples, frames); }
    uint64_t PlayedFrames() override { return m_stream->GetPlayedFrames(); }
    void Pause(bool on) override { m_stream->Pause(on); }

private:
    std::unique_ptr<XAudioStream> m_stream;
};

// A movie's sound track is heard at the music's volume from the sound options (full when the
// options have none).
float MovieSoundVolume()
{
    float volume = 1.0f;
    if (ZefFailed(ZNGetDataFloat("Audio.Vol.Music", &volume)))
        volume = 1.0f;
    // Set to full again after a failed lookup, so the result does not depend on what that call
    // left in the variable.
    return volume;
}

// None with the game's sound off or without a running sound runtime: the movie plays silently.
std::unique_ptr<PlatMovieSoundOut> OpenMovieSound(int rate, int channels)
{
    const AppData* app = ZNPeekAppData();
    XAudioManager* audio = ZefGetAudioManager();
    // Rate and channels must be positive before the casts below: -1 would turn into 4294967295.
    if ((app != nullptr && app->SoundOff) || audio == nullptr || rate <= 0 || channels <= 0)
        return nullptr;
    std::unique_ptr<XAudioStream> stream = audio->OpenStream(uint32_t(rate), uint32_t(channels));
    if (!stream)
        return nullptr;
    // The volume is read once for each opened stream, before the stream is handed over.
    stream->SetVolume(MovieSoundVolume());
    return std::make_unique<MovieSoundOut>(std::move(stream));
}

} // namespace

MoviePlayerPC::MoviePlayerPC() = default;

MoviePlayerPC::~MoviePlayerPC()
{
    Quit();
}

// With a language name of "french", "Data\FMV\English\Legal.wmv" becomes
// "data/fmv/french/legal.wmv". A path without "english" is only lower-cased and given '/'
// separators.
bool MoviePlayerPC::LocalisePath(const char* path, uint32_t language, std::string* out)
{
    out->clear();
    if (path == nullptr || path[0] == '\0' || !ZefIsContainedPath(path))
        return false;
    std::string file(path);
    if (file.size() > 255)
        return false;
    // Lower-casing comes before the search below, which would otherwise miss "English". The cast
    // to unsigned char is needed because tolower is undefined for negative values other than EOF.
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
    MoviePlayerInfo() << "MoviePlayerPC::Init\r\n";
    m_Playback = std::make_unique<PlatMoviePlayback>();
    // Sound is opened by callback, since the rate and channel count are passed in by the playback.
    m_Playback->SetSoundOpener(&OpenMovieSound);
    m_Opened = false;
    MoviePlayerInfo() << "MoviePlayerPC::Init... success\r\n";
    return true;
}

void MoviePlayerPC::Quit()
{
    // The destructor also calls Quit, so a second call has to do nothing.
    if (!m_Playback)
        return;
    MoviePlayerInfo() << "MoviePlayerPC::Quit\r\n";
    m_Playback.reset();
    m_Opened = false;
    MoviePlayerInfo() << "MoviePlayerPC::Quit... done\r\n";
}

// The steps run from the cheapest check to the costliest: path, playback, storage, reading,
// decoding. Once the earlier movie is closed, any later failure leaves the player with no movie
// open, because m_Opened is set only at the end.
bool MoviePlayerPC::Open(const char* path)
{
    MoviePlayerInfo() << "MoviePlayerPC::Open movie '" << (path != nullptr ? path : "") << "'.\r\n";
    std::string file;
    if (!LocalisePath(path, ZNGetCurrentLanguage(), &file)) {
        MoviePlayerError() << "MoviePlayerPC: refused movie path '" << (path != nullptr ? path : "") << "'\r\n";
        return false;
    }
    MoviePlayerInfo() << "Converted to '" << file.c_str() << "'.\r\n";
    if (!m_Playback) {
        MoviePlayerError() << "MoviePlayerPC: Open before Init\r\n";
        return false;
    }
    (void)Close();
    ZefPtr<XStream> stream;
    XStorage* storage = ZefGetDefaultStorage();
    if (storage == nullptr || ZefFailed(storage->OpenStream(file.c_str(), kZefOpenRead, stream.Put())) || !stream) {
        MoviePlayerError() << "MoviePlayerPC: no movie file '" << file.c_str() << "'\r\n";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeMovie(stream.Get(), &bytes)) {
        MoviePlayerError() << "MoviePlayerPC: cannot read movie '" << file.c_str() << "'\r\n";
        return false;
    }
    if (!m_Playback->Open(std::move(bytes))) {
        MoviePlayerError() << "MoviePlayerPC: movie '" << file.c_str()
                           << "' cannot play: " << m_Playback->LastError().c_str() << "\r\n";
        return false;
    }
    m_Opened = true;
    m_Reported = false;
    // Must be cleared before ReportSound, which would stay silent if the previous movie had
    // already reported its sound.
    m_SoundReported = false;
    ReportSound(file.c_str());
    MoviePlayerInfo() << "MoviePlayerPC::Open... done\r\n";
    return true;
}

bool MoviePlayerPC::Close()
{
    if (!m_Playback || !m_Opened)
        return true;
    MoviePlayerInfo() << "MoviePlayerPC::Close\r\n";
    MoviePlayerInfo() << "Closing movie player.\r\n";
    m_Playback->Close();
    m_Opened = false;
    MoviePlayerInfo() << "MoviePlayerPC::Close... done\r\n";
    return true;
}

bool MoviePlayerPC::Play(int32_t looping)
{
    if (!m_Playback || !m_Opened)
        return false;
    // Only the value 1 loops; any other number plays the movie once.
    m_Looping = looping == 1;
    m_Reported = false;
    if (!m_Playback->Play()) {
        MoviePlayerError() << "MoviePlayerPC: cannot start the movie: " << m_Playback->LastError().c_str() << "\r\n";
        // The reason has just been logged, so StateOf must not log it again.
        m_Reported = true;
        return false;
    }
    return true;
}

bool MoviePlayerPC::Stop()
{
    if (!m_Playback || !m_Opened)
        return false;
    m_Playback->Stop();
    return true;
}

// Restart is true only from UpdateState. GetState passes false, so a looping movie at its end
// still counts as playing there and is left for the next UpdateState to start again.
MovieState MoviePlayerPC::StateOf(bool restart)
{
    if (!m_Playback || !m_Opened)
        return kMovieFinished; // nothing to show is a movie that is over
    // A movie ends when the game's window loses the focus.
    if (!ZefProgramHasFocus())
        return kMovieFinished;
    switch (m_Playback->GetState()) {
    case PlatMoviePlayback::State::kPlaying:
        return kMoviePlaying;
    case PlatMoviePlayback::State::kStopped:
        return kMovieStopped;
    case PlatMoviePlayback::State::kEnded:
        if (!m_Looping)
            return kMovieFinished;
        // A restart that fails leaves the switch and is reported below as a failed movie.
        if (restart && !m_Playback->Play())
            break;
        return kMoviePlaying;
    case PlatMoviePlayback::State::kFailed:
        break;
    }
    if (!m_Reported) {
        m_Reported = true;
        MoviePlayerError() << "MoviePlayerPC: the movie failed: " << m_Playback->LastError().c_str() << "\r\n";
    }
    return kMovieFailed;
}

MovieState MoviePlayerPC::UpdateState()
{
    // The movie is advanced first, so the state returned below already includes an end or failure
    // met in this step.
    if (m_Playback && m_Opened) {
        (void)m_Playback->Advance(MovieWindow());
        ReportSound(nullptr);
    }
    return StateOf(true);
}

// Open passes the file name; UpdateState passes null, since the name is not kept, and the line
// then goes out without it. Calling it every frame is fine, as m_SoundReported lets one line
// through per opened movie.
void MoviePlayerPC::ReportSound(const char* file)
{
    if (m_SoundReported || !m_Playback || m_Playback->SoundError().empty())
        return;
    m_SoundReported = true;
    MoviePlayerError() << "MoviePlayerPC: movie";
    if (file != nullptr)
        MoviePlayerError() << " '" << file << "'";
    MoviePlayerError() << " plays without sound: " << m_Playback->SoundError().c_str() << "\r\n";
}

MovieState MoviePlayerPC::GetState()
{
    return StateOf(false);
}

// Both pointers must be valid, as they are written even when no movie is open.
void MoviePlayerPC::GetVideoSize(uint32_t* width, uint32_t* height)
{
    const bool open = m_Playback && m_Opened;
    *width = open ? uint32_t(m_Playback->Width()) : 0;
    *height = open ? uint32_t(m_Playback->Height()) : 0;
}

void MoviePlayerPC::Wait(uint32_t ms)
{
    // Without a playing movie the plain sleep still gives up the time, so the caller's loop does
    // not spin.
    if (!m_Playback || !m_Opened || m_Playback->GetState() != PlatMoviePlayback::State::kPlaying) {
        MoviePlayer::Wait(ms);
        return;
    }
    (void)m_Playback->Run(MovieWindow(), ms); // the next UpdateState reports an end or restarts a loop
}

// The counts live in the playback, so they read zero before Init and after Quit.
uint32_t MoviePlayerPC::GetPicturesDecoded() const
{
    return m_Playback ? m_Playback->PicturesDecoded() : 0;
}

uint32_t MoviePlayerPC::GetPicturesShown() const
{
    return m_Playback ? m_Playback->PicturesShown() : 0;
}
