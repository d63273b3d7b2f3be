#pragma once
// Whether the application is busy (the game browser's lobby work): the menus then take no input
// and the mouse pointer shows the busy frames. The network side answers through the query it
// installs; without one, the front end's "FE.Busy" value says it. Main thread only.
using ZNFE_BusyQuery = bool (*)();

void ZNFE_SetBusyQuery(ZNFE_BusyQuery query);
bool ZNFE_IsAppBusy();
