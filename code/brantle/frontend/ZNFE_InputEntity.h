#pragma once
// An item without graphics of its own that gives a screen keys of its own: while it has the focus,
// "Input.Menu.Select", "Input.Menu.Cancel" and the four arrows post its descriptor's lists instead
// of the menu's defaults. An empty list leaves the key to the menu. Main thread only.
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"

class ZNFE_InputEntity : public ZNFE_BaseNavItem
{
public:
    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    int32_t HandleInput(const TaskMessage* message) override;

private:
    ZefPtr<ZNFE_InputDesc> m_Input;
};
