/*
 * Declares a record of two floats, each with 0.0f for both values in its entry.
 */
#pragma once
// SimpleCameraContainer: the two update rates of a simple camera.
#include "code/brantle/data/records/GameRecord.h"

// FIELD and ARRAY are macro parameters, so the expanding macro decides what each entry becomes.
#define ZN_SIMPLE_CAMERA_CONTAINER_FIELDS(FIELD, ARRAY)                                                                \
    FIELD(0, PosUpdateSpeed, float, 0.0f, 0.0f)                                                                        \
    FIELD(1, LookUpdateSpeed, float, 0.0f, 0.0f)

class SimpleCameraContainer : public XContainer
{
    ZN_DECLARE_RECORD(SimpleCameraContainer, XContainer, "{D3C5ACB8-95E3-4CCB-8FCE-A9ED3997F989}",
                      ZN_SIMPLE_CAMERA_CONTAINER_FIELDS)
};
