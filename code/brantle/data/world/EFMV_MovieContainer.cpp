#include "code/brantle/data/world/EFMV_MovieContainer.h"

ZN_IMPLEMENT_RECORD(EFMV_BaseEventContainer, XContainer, ZN_EFMV_BASE_EVENT_FIELDS)
ZN_IMPLEMENT_RECORD(EFMV_TrackContainer, XContainer, ZN_EFMV_TRACK_FIELDS)
ZN_IMPLEMENT_RECORD(EFMV_MovieContainer, XContainer, ZN_EFMV_MOVIE_FIELDS)
