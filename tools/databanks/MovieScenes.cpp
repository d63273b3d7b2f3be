// The banks' movies. The story chapter's cut-scenes, kept in the level banks of its first and last
// missions: the
// landing party comes ashore ("Story.Landing.Intro", which the landing's script plays before its
// first turn) and the laboratory stands open ("Story.Laboratory.Outro", the laboratory's end of
// game movie when the mission is won). Each is one track for the story team's first Grib (its
// actor "GRIB0": it turns to the camera, cheers and looks away again) and one that frames the
// scene in the cut-scene borders and tells the story on the commentary line. The borders go again
// even when the scene is skipped. And the Gribs' acting scenes (the "GribActing" bank): each named
// after the acting event it answers and its variant, one track whose tag is the casting rule of
// its one actor, who turns to the camera, says a line of its voice and looks away again.
#include "code/brantle/data/world/EFMV_EventContainers.h"
#include "code/brantle/data/world/EFMV_GribEventContainers.h"
#include "tools/databanks/DataBank.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

template <class Event> ZefPtr<Event> StoryEvent(uint32_t time, bool critical = false)
{
    ZefPtr<Event> event(static_cast<Event*>(Event::sClass.CreateInstance()));
    event->m_Time = time;
    event->m_Critical = critical;
    return event;
}

EFMV_TrackContainer* StoryTrack(EFMV_MovieContainer* movie, const char* tag)
{
    ZefPtr<EFMV_TrackContainer> track(static_cast<EFMV_TrackContainer*>(EFMV_TrackContainer::sClass.CreateInstance()));
    track->m_Tag = tag;
    (void)movie->m_Track.Append(track.Get()); // a fresh movie always takes a track
    return track.Get();
}

template <class Event> void StoryAdd(EFMV_TrackContainer* track, const ZefPtr<Event>& event)
{
    (void)track->m_Event.Append(event.Get()); // a fresh track always takes an event
}

struct StoryLine
{
    uint32_t Time;
    const char* Text; // a text of the language banks
    uint32_t Duration;
};

// A scene of the given length: the Grib's track and the borders and lines of the telling.
void StoryScene(Bank& bank, const char* name, const char* tag, uint32_t length, uint32_t cheerAt,
                const std::vector<StoryLine>& lines)
{
    EFMV_MovieContainer* movie = bank.AddNew<EFMV_MovieContainer>(name);
    movie->m_Tag = tag;
    EFMV_TrackContainer* grib = StoryTrack(movie, "Landing party");
    ZefPtr<EFMV_CastActorEventContainer> cast = StoryEvent<EFMV_CastActorEventContainer>(0, true);
    cast->m_ActorName = "GRIB0";
    StoryAdd(grib, cast);
    ZefPtr<EFMV_GribLookAtEventContainer> look = StoryEvent<EFMV_GribLookAtEventContainer>(400);
    look->m_TargetCastMember = -1; // the camera
    StoryAdd(grib, look);
    ZefPtr<EFMV_GribGestureAtEventContainer> gesture = StoryEvent<EFMV_GribGestureAtEventContainer>(cheerAt - 600);
    gesture->m_TargetCastMember = -1;
    StoryAdd(grib, gesture);
    ZefPtr<EFMV_TriggerSpeechEventContainer> cheer = StoryEvent<EFMV_TriggerSpeechEventContainer>(cheerAt);
    cheer->m_Speech = "Cheer";
    StoryAdd(grib, cheer);
    ZefPtr<EFMV_GribLookAtEventContainer> away = StoryEvent<EFMV_GribLookAtEventContainer>(length - 300, true);
    away->m_TargetCastMember = 0; // its own track: it looks at nothing in particular again
    StoryAdd(grib, away);

    EFMV_TrackContainer* telling = StoryTrack(movie, "Telling");
    StoryAdd(telling, StoryEvent<EFMV_CreateBordersEventContainer>(0));
    for (const StoryLine& line : lines) {
        ZefPtr<EFMV_CommentEventContainer> comment = StoryEvent<EFMV_CommentEventContainer>(line.Time);
        comment->m_Comment = line.Text;
        comment->m_Duration = line.Duration;
        StoryAdd(telling, comment);
    }
    StoryAdd(telling, StoryEvent<EFMV_DeleteBordersEventContainer>(length, true));
}

// An acting scene of one actor: it looks at the camera, gestures at it from gestureAt (0: not at
// all), says the phrase at speakAt and looks away at the end.
void ActingScene(Bank& bank, const char* name, const char* cast, uint32_t speakAt, const char* phrase,
                 uint32_t gestureAt, uint32_t length, const char* note)
{
    EFMV_MovieContainer* movie = bank.AddNew<EFMV_MovieContainer>(name);
    EFMV_TrackContainer* actor = StoryTrack(movie, cast);
    ZefPtr<EFMV_GribLookAtEventContainer> look = StoryEvent<EFMV_GribLookAtEventContainer>(0);
    look->m_TargetCastMember = -1;
    StoryAdd(actor, look);
    if (gestureAt != 0) {
        ZefPtr<EFMV_GribGestureAtEventContainer> gesture = StoryEvent<EFMV_GribGestureAtEventContainer>(gestureAt);
        gesture->m_TargetCastMember = -1;
        StoryAdd(actor, gesture);
    }
    ZefPtr<EFMV_TriggerSpeechEventContainer> speech = StoryEvent<EFMV_TriggerSpeechEventContainer>(speakAt);
    speech->m_Speech = phrase;
    StoryAdd(actor, speech);
    ZefPtr<EFMV_GribLookAtEventContainer> away = StoryEvent<EFMV_GribLookAtEventContainer>(length);
    away->m_TargetCastMember = 0;
    StoryAdd(actor, away);
    bank.Note(name, note);
}

} // namespace

void FillStoryLandingMovie(Bank& bank)
{
    StoryScene(bank, "Story.Landing.Intro", "The landing", 7000, 4200,
               {{300, "Story.Landing.Intro.A", 3200}, {3600, "Story.Landing.Intro.B", 3200}});
    bank.Note("Story.Landing.Intro", "the chapter's opening scene, before the landing's first turn");
}

void FillStoryLaboratoryMovie(Bank& bank)
{
    StoryScene(bank, "Story.Laboratory.Outro", "The open door", 8000, 1200,
               {{300, "Story.Laboratory.Outro.A", 3600}, {4000, "Story.Laboratory.Outro.B", 3800}});
    bank.Note("Story.Laboratory.Outro", "the chapter's closing scene, when the laboratory mission is won");
}

void FillGribActing(Bank& bank)
{
    // "Special": the Grib the event is about (the collector); "Active": the Grib whose turn it is.
    ActingScene(bank, "Collect1.Mine", "Crit Special", 100, "Collect", 300, 2500,
                "a Grib that collects a crate claims it to the camera");
    ActingScene(bank, "Missed1.Disbelief", "Crit Active", 200, "Disbelief", 0, 2200,
                "the Grib whose shot missed cannot believe it");
    ActingScene(bank, "Victory1.Cheer", "Crit Active", 300, "Cheer", 100, 2500, "the winning side's Grib cheers");
}
