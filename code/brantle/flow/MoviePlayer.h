#pragma once
// The platform's player of full-motion movies, as the movie service drives it: one movie from
// Init to Quit, opened from a path under the data folders, played and polled for its state.
#include <cstdint>

enum MovieState : int32_t
{
    kMovieStarting = 3, // the service takes it as still playing
    kMoviePlaying = 4,
    kMovieStopped = 5, // stopped or paused
    kMovieFinished = 6,
    kMovieFailed = 7,
};

class MoviePlayer
{
public:
    virtual ~MoviePlayer() = default;

    virtual bool Init() = 0;
    virtual void Quit() = 0;
    virtual bool Open(const char* path) = 0;
    virtual bool Close() = 0;
    // looping: 1 = start again at the end.
    virtual bool Play(int32_t looping) = 0;
    virtual bool Stop() = 0;
    // The state, after restarting a looping movie that reached its end.
    virtual MovieState UpdateState() = 0;
    // The state, without side effects.
    virtual MovieState GetState() = 0;
    virtual void GetVideoSize(uint32_t* width, uint32_t* height) = 0;
    // The service's wait between frames while a movie runs: the time belongs to the player
    // (a player that shows pictures itself shows them now); the plain one sleeps.
    virtual void Wait(uint32_t ms);
};
