#pragma once
// The player of the logo, legal-screen and story movies, as the program has it while no movie
// layer exists: every request to play a movie is answered at once, during the request, with
// "FE.MoviePlayingComplete", so the flow never waits for a movie that cannot be shown.
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

class MoviePlayerService : public Service
{
    ZEF_DECLARE_CLASS(MoviePlayerService, Service, "{901abc0a-9b00-4ea3-9a91-489d8757e72b}")
public:
    // The requests answered.
    static constexpr const char* const kMovieRequests[] = {"FE.PlayPublisherMovie", "FE.PlayVantrelMovie",
                                                           "FE.PlayLegalScreenMovie", "ZNMsg.PlayStoryMovie"};
    static constexpr size_t kRequestCount = sizeof kMovieRequests / sizeof kMovieRequests[0];

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    MessageInterestHolder m_Requests[kRequestCount];
};
