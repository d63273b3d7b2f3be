/*
 * Implements the three records that nest to form a movie: the movie holds an array of track
 * pointers, and a track an array of event pointers.
 */
#include "code/brantle/data/world/EFMV_MovieContainer.h"

#define ZN_EFMV_BASE_EVENT_COMMENTS(COMMENT)                                                                           \
    COMMENT(Tag, "Name of this event")                                                                                 \
    COMMENT(Time, "Time the event fires, in milliseconds from the start of the movie")                                 \
    COMMENT(Critical, "Fire this event even when the movie is skipped")
// The base event alone has a comment list; tracks and movies go without.
ZN_IMPLEMENT_RECORD_COMMENTS(EFMV_BaseEventContainer, ZN_EFMV_BASE_EVENT_COMMENTS)
ZN_IMPLEMENT_RECORD(EFMV_BaseEventContainer, XContainer, ZN_EFMV_BASE_EVENT_FIELDS)
ZN_IMPLEMENT_RECORD(EFMV_TrackContainer, XContainer, ZN_EFMV_TRACK_FIELDS)
ZN_IMPLEMENT_RECORD(EFMV_MovieContainer, XContainer, ZN_EFMV_MOVIE_FIELDS)
