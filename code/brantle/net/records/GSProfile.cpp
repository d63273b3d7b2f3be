/*
 * Defines the profile record and its list from the header's field macros.
 */
#include "code/brantle/net/records/GSProfile.h"

ZN_IMPLEMENT_RECORD(GSProfile, XContainer, ZN_GS_PROFILE_FIELDS)
ZN_IMPLEMENT_RECORD(GSProfileList, XContainer, ZN_GS_PROFILE_LIST_FIELDS)
