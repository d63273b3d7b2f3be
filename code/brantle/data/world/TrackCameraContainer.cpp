#include "code/brantle/data/world/TrackCameraContainer.h"

ZN_IMPLEMENT_RECORD(TrackCameraContainer, XContainer, "{E746407C-AB92-4641-A171-880E86B8602C}",
                    ZN_TRACK_CAMERA_CONTAINER_FIELDS)
