/*
 * Plays the game's movies on request and tells the rest of the game when they are over. A message
 * or a direct call leads to PlayMovie, which pauses drawing and takes the player through Init,
 * Open and Play; Update then polls the player each frame and gives it the waiting time. Stop
 * closes the player, resumes drawing and broadcasts completion. A request that cannot be played
 * resumes drawing and broadcasts completion too, so whoever waits for the movie can go on.
 */
#include "code/brantle/flow/MoviePlayerService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/MoviePlayerPC.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cctype>
#include <chrono>
#include <thread>

// Searches stop at the row with kNoMovieKey, so it must stay last. Rows may share a key, and
// PickMovieFile then draws one of them. HandleMessage uses the keys 0 and 1 as plain numbers, so
// those rows must keep them.
const MoviePlayerService::MovieRow MoviePlayerService::kMovies[] = {
    {"Publisher", 0, "Data\\FMV\\Logos\\Quorvane.wmv"},
    {"Vantrel", 1, "Data\\FMV\\Logos\\VNT2005.wmv"},
    {"LegalScreen", 2, "Data\\FMV\\English\\Legal.wmv"},
    {"MeetTheProfessor", 3, "Data\\FMV\\English\\meet_the_professor.wmv"},
    {"Camelot", 4, "Data\\FMV\\English\\camelot.wmv"},
    {"WildWest", 5, "Data\\FMV\\English\\wild_west.wmv"},
    {"Arabian", 6, "Data\\FMV\\English\\arabian.wmv"},
    {"Jurassic", 7, "Data\\FMV\\English\\jurassic.wmv"},
    {"", kNoMovieKey, ""},
};

namespace {

// Set by the initialise message and cleared by clean-up or the destructor, each of which first
// checks that it still points to the same service. Get returns null outside that span.
MoviePlayerService* sMovieService = nullptr;

std::unique_ptr<MoviePlayer> MakePlatformMoviePlayer()
{
    return std::make_unique<MoviePlayerPC>();
}

MoviePlayerService::PlayerMaker sMoviePlayerMaker = &MakePlatformMoviePlayer;

// In the order of the initialise step's registrations.
const char* const kMovieInterestNames[MoviePlayerService::kInterestCount] = {
    "FE.PlayPublisherMovie",   "FE.PlayVantrelMovie",      "FE.PlayLegalScreenMovie", "Input.Menu.Cancel",
    "Input.QuitMovie.Pressed", "Input.QuitMovie.Released", "ZNMsg.PlayStoryMovie",    "FE.MovieReturnMenu"};
// These values index both kMovieInterestNames and m_Interests, so the order must match the names
// above: kQuitPressed is 4, the place of "Input.QuitMovie.Pressed".
enum MovieInterest
{
    kPlayPublisher,
    kPlayVantrel,
    kPlayLegalScreen,
    kMenuCancel,
    kQuitPressed,
    kQuitReleased,
    kPlayStory,
    kReturnMenu,
};

bool SameMovieName(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // At least one string has ended here, so equality means both have: "wildwest" matches
    // "WildWest", while "Wild" does not.
    return *a == *b;
}

MessageNameHandle sMovieComplete("FE.MoviePlayingComplete", MessageNameHandle::kStatic);

void SetDrawingPaused(bool paused)
{
    Zef3dAppBase* app = ZefGetApp();
    if (XAppRenderManager* renderer = app != nullptr ? app->GetRenderManager() : nullptr)
        renderer->SetRenderPaused(paused);
}

void ReportMovieComplete()
{
    (void)ZNBroadcastMessage<TaskMessage>(sMovieComplete); // without the vocabulary nobody waits
}

void MovieError(const char* text)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogError) << text << "\r\n";
}

} // namespace

void MoviePlayer::Wait(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void MoviePlayerService::SetPlayerMaker(PlayerMaker maker)
{
    // The maker is used when the initialise message arrives, so a change does not touch a player
    // that already exists. Null brings back the platform's player.
    sMoviePlayerMaker = maker != nullptr ? maker : &MakePlatformMoviePlayer;
}

MoviePlayerService::MoviePlayerService() = default;

MoviePlayerService::~MoviePlayerService()
{
    if (sMovieService == this)
        sMovieService = nullptr;
}

MoviePlayerService* MoviePlayerService::Get()
{
    return sMovieService;
}

// A null, empty or unknown name gives kNoMovieKey. PlayMovie takes that key too: PickMovieFile
// finds no row for it and the request ends as a failed one.
int32_t MoviePlayerService::FindMovieKey(const char* name)
{
    for (const MovieRow& row : kMovies) {
        if (row.Key == kNoMovieKey)
            break;
        if (name != nullptr && SameMovieName(row.Name, name))
            return row.Key;
    }
    return kNoMovieKey;
}

const char* MoviePlayerService::PickMovieFile(int32_t key)
{
    uint32_t count = 0;
    for (const MovieRow* row = kMovies; row->Key != kNoMovieKey; ++row)
        count += row->Key == key ? 1 : 0;
    // Also keeps the remainder below from dividing by zero.
    if (count == 0)
        return nullptr;
    uint32_t n = ZefGraphicsRandom() % count; // never the match's generator
    // n goes down only on rows with the right key. With three such rows and a draw of 1, the first
    // lowers n to 0 and the second is returned.
    for (const MovieRow* row = kMovies; row->Key != kNoMovieKey; ++row)
        if (row->Key == key && n-- == 0)
            return row->File;
    return nullptr;
}

// Takes a row index, not a movie key; an index past the table gives an empty string.
const char* MoviePlayerService::GetMovieFile(uint32_t row)
{
    const uint32_t rows = sizeof kMovies / sizeof kMovies[0];
    return row < rows ? kMovies[row].File : "";
}

// Undoes the drawing pause of PlayMovie and always returns false, so that a failing request can
// return its result directly.
bool MoviePlayerService::EndRequest()
{
    SetDrawingPaused(false);
    ReportMovieComplete();
    return false;
}

// True means that a movie is running, which may be an earlier one and not the one asked for.
bool MoviePlayerService::PlayMovie(int32_t key)
{
    m_MovieKey = key;
    SetDrawingPaused(true);
    // A quit press made before this request must not stop the new movie when the key is released.
    m_QuitArmed = false;
    const AppData* app = GetAppData();
    if (app != nullptr && !app->Movies)
        return EndRequest();
    if (m_Playing)
        return true; // the running movie goes on
    if (!m_Player || !m_Player->Init()) {
        MovieError("Unable to initialise movie player!");
        return EndRequest();
    }
    const char* file = PickMovieFile(key);
    if (file == nullptr || !m_Player->Open(file)) {
        // Init has succeeded by now, so each failure from here on needs Quit before the request
        // ends.
        m_Player->Quit();
        MovieError("Unable to open movie file in PlayMovie!");
        return EndRequest();
    }
    // Played without looping, so the movie comes to an end that Update can see.
    if (!m_Player->Play(0)) {
        m_Player->Quit();
        MovieError("Unable to play movie file in PlayMovie!");
        return EndRequest();
    }
    m_Playing = true;
    return true;
}

bool MoviePlayerService::PlayMovieByName(const char* name)
{
    return PlayMovie(FindMovieKey(name));
}

void MoviePlayerService::Stop()
{
    // Without a running movie nothing is broadcast, so clean-up or a stray quit stays silent.
    if (m_Player && m_Playing) {
        (void)m_Player->Close();
        m_Player->Quit();
        SetDrawingPaused(false);
        ReportMovieComplete();
    }
    m_Playing = false;
}

// UpdateState moves the movie on and GetState then reads the result. Starting and playing keep it
// going; stopped, finished and failed all end it, so a paused movie is closed as well.
int32_t MoviePlayerService::Update(uint32_t)
{
    if (!m_Playing || !m_Player)
        return 0;
    (void)m_Player->UpdateState();
    const MovieState state = m_Player->GetState();
    if (state != kMoviePlaying && state != kMovieStarting) {
        Stop();
        ReportMovieComplete(); // a movie that ends by itself is reported twice
    }
    // The frame loop gives the processor to the player, which shows its pictures meanwhile.
    m_Player->Wait(kMovieSleepMs);
    return 0;
}

ZefResult MoviePlayerService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first; if it fails, the service is not published and no interests
        // are registered.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        sMovieService = this;
        m_Player.reset();
        m_Playing = false;
        m_ReturnMenu.clear();
        for (int32_t i = 0; i < kInterestCount; ++i)
            (void)ZNRegisterInterest(this, kMovieInterestNames[i], &m_Interests[i]); // unknown: never heard
        m_Player = sMoviePlayerMaker();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Stopped while the player still exists, so that a running movie is closed and its
        // completion is broadcast.
        Stop();
        m_Player.reset();
        if (sMovieService == this)
            sMovieService = nullptr;
    } else if (ZNIsInterestMessage(message, m_Interests[kReturnMenu])) {
        // A null text leaves the earlier menu name in place.
        if (const char* text = ZefMessageTextEmptyIfNull(message))
            m_ReturnMenu = text;
    } else if (ZNIsInterestMessage(message, m_Interests[kQuitPressed])) {
        // The legal screen never arms the quit, so the release that follows finds nothing to do
        // and the movie plays on.
        if (m_MovieKey != kLegalScreenKey)
            m_QuitArmed = true;
    } else if (ZNIsInterestMessage(message, m_Interests[kQuitReleased])) {
        // Stopping takes a press and then a release, both after the movie was requested.
        if (m_QuitArmed) {
            m_QuitArmed = false;
            Stop();
        }
    } else if (ZNIsInterestMessage(message, m_Interests[kPlayVantrel])) {
        (void)PlayMovie(1);
    } else if (ZNIsInterestMessage(message, m_Interests[kPlayPublisher])) {
        (void)PlayMovie(0);
    } else if (ZNIsInterestMessage(message, m_Interests[kPlayLegalScreen])) {
        (void)PlayMovie(kLegalScreenKey);
    } else if (ZNIsInterestMessage(message, m_Interests[kPlayStory])) {
        // The story movie's name travels in a data value, not in the message. It is emptied once
        // the request has been made, so a later message without a new name does not play the same
        // movie again.
        const char* name = "";
        (void)ZNGetDataString("ZND.StoryMovie", &name); // none: no such movie either
        (void)PlayMovieByName(name);
        (void)ZNSetDataString("ZND.StoryMovie", "");
    }
    return Service::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(MoviePlayerService, Service)
