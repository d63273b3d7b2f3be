#pragma once
// An in-engine movie: its tracks in order, each a time-ordered list of events. The cut-scenes and
// the Gribs' acting scenes are movies kept as named data values; a track's index is the number of
// the cast member it acts for, and its tag names that member (for an acting scene, with the
// casting rules the scene manager reads from it). The event kinds derive from the base event.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_EFMV_BASE_EVENT_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(0, Tag, XString, "", "")                                                                                     \
    FIELD(1, Time, uint32_t, 0, 0)                                                                                     \
    FIELD(2, Critical, bool, false, false)

// The players fire no event later than this into its movie: an event stored with a later time
// ends its track (with a log line), so broken data can neither hold a match in a cut-scene for
// weeks nor make a skip run for as long.
constexpr uint32_t kEfmvLongestMovieMs = 60u * 60u * 1000u;

// An event: fired Time milliseconds into the movie; a critical one fires even when it is skipped.
class EFMV_BaseEventContainer : public XContainer
{
    ZN_DECLARE_RECORD(EFMV_BaseEventContainer, XContainer, "{55eb8b41-9172-4a15-92d0-792701337f39}",
                      ZN_EFMV_BASE_EVENT_FIELDS)
};

#define ZN_EFMV_TRACK_FIELDS(FIELD, ARRAY)                                                                             \
    FIELD(0, Tag, XString, "", "")                                                                                     \
    ARRAY(1, Event, EFMV_BaseEventContainer*)

class EFMV_TrackContainer : public XContainer
{
    ZN_DECLARE_RECORD(EFMV_TrackContainer, XContainer, "{7c00266b-f84f-4a1a-b155-09fb46b4c583}", ZN_EFMV_TRACK_FIELDS)
};

#define ZN_EFMV_MOVIE_FIELDS(FIELD, ARRAY)                                                                             \
    FIELD(0, Tag, XString, "", "")                                                                                     \
    ARRAY(1, Track, EFMV_TrackContainer*)

class EFMV_MovieContainer : public XContainer
{
    ZN_DECLARE_RECORD(EFMV_MovieContainer, XContainer, "{3f3cb912-0af9-40d8-97de-995479746ddd}", ZN_EFMV_MOVIE_FIELDS)
};
