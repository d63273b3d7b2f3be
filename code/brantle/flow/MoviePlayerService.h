#pragma once
// MoviePlayerService: plays the full-motion movies the flow asks for (the publisher's and the
// developer's logos, the legal screen, the story movies) through the platform's movie player.
// While a movie runs the game draws nothing and the service sleeps 100 ms a frame, leaving the
// processor to the player; the quit button ends any movie but the legal screen. Every request ends
// with "FE.MoviePlayingComplete", played or not, so the flow never waits for a movie that cannot
// be shown (with movies off, "/NOMOVIES", at once). Main thread only.
#include "code/brantle/flow/MoviePlayer.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <memory>
#include <string>

class MoviePlayerService : public Service
{
    ZEF_DECLARE_CLASS(MoviePlayerService, Service, "{2bd7c2fe-0153-4e90-af7f-90202283ad5e}")
public:
    // The key of no movie (the end row of the table, and the key before any request).
    static constexpr int32_t kNoMovieKey = 9;
    static constexpr int32_t kLegalScreenKey = 2;
    static constexpr uint32_t kMovieSleepMs = 100;
    static constexpr int32_t kInterestCount = 8;

    struct MovieRow
    {
        const char* Name;
        int32_t Key;
        const char* File;
    };
    // Searched in order, ended by the row of kNoMovieKey; rows may share a key.
    static const MovieRow kMovies[];

    // Makes the platform's player (tests put their own in).
    using PlayerMaker = std::unique_ptr<MoviePlayer> (*)();
    static void SetPlayerMaker(PlayerMaker maker);

    MoviePlayerService();
    ~MoviePlayerService() override;

    // The running service, from its initialise message to its clean-up; null otherwise.
    static MoviePlayerService* Get();

    // Plays a movie of the key; true while it plays (a request during a movie leaves the running
    // one alone), false when the request ended at once.
    bool PlayMovie(int32_t key);
    bool PlayMovieByName(const char* name);
    // The key of the first row of that name in any case; kNoMovieKey when none has it.
    static int32_t FindMovieKey(const char* name);
    // One of the rows of the key, drawn from the graphics generator; null for a key no row has.
    static const char* PickMovieFile(int32_t key);
    // The file of a row; "" at the end row and beyond.
    static const char* GetMovieFile(uint32_t row);
    // Ends a running movie (drawing resumes, "FE.MoviePlayingComplete").
    void Stop();

    int32_t GetMovieKey() const { return m_MovieKey; }
    bool IsPlaying() const { return m_Playing; }
    const std::string& GetReturnMenu() const { return m_ReturnMenu; }

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    // The end of a request that cannot play.
    bool EndRequest();

    MessageInterestHolder m_Interests[kInterestCount];
    int32_t m_MovieKey = kNoMovieKey;
    std::unique_ptr<MoviePlayer> m_Player;
    bool m_Playing = false;
    bool m_QuitArmed = false;
    std::string m_ReturnMenu;
};
