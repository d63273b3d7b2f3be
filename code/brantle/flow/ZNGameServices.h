#pragma once
// The start of a game's per-game services. The flow control calls it when a game begins, before
// it creates the first of them: the moving objects the last match left registered are listed in
// the log and forgotten, so a leak in one match never holds up the next one's turns.
void ZNBeginGameServices();
