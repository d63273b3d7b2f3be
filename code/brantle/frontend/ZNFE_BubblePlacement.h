#pragma once
// Where a pop-up drawn as a speech bubble goes: beside the point it talks about (the item in
// focus in the menu below), on the side away from the screen's edge, kept inside the 640 x 480
// menu space, with its pointer's height towards the point.

struct ZNFE_BubblePlacement
{
    float X = 0.0f; // the menu's place
    float Y = 0.0f;
    float PointerHeight = 0.0f; // relative to the bubble's centre
    bool PointerOnLeft = false; // the bubble lies right of the point
};

// (px, py): the point; (fw, fh): the laid-out bubble's half extents; (ox, oy): the frame's offset
// in the menu; (posX, posY): the menu's own position, which moves the bubble away from the point.
ZNFE_BubblePlacement ZNFE_PlaceBubble(float px, float py, float fw, float fh, float ox, float oy, float posX,
                                      float posY);
