#pragma once
// The spectator switch: decides at every turn start, and whenever input must stop, whether the
// people at this machine play or only watch. It does so through two override slots of the input
// translation: "Spectator" (slot 1) while a computer team of a local game plays or the turn has
// ended, "NetworkSpectator" (slot 2) while another machine's team (or a computer team) plays a
// network game or this machine's turn has ended. Both give the camera, chat and pause keys only,
// so a key pressed by someone who is not in turn moves no Grib and reaches no other machine.
//
// "Net.DisableAllInput" (the level script sends it when the player's control of a turn ends)
// also flushes the input recorded so far to the other machines and hands the turn end to the
// network game service, which builds and compares the turn-end records. The flow makes it by
// class name with the other per-game services, in local and network games alike.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>

class SpectatorMasterLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(SpectatorMasterLogicEntity, LogicEntity, "{CDC320FD-E636-40A6-952D-57D24A94B444}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    void ProcessTurnStarted();
    void ProcessDisableAllInput();

    MessageInterestHolder m_TurnStartedInterest;
    MessageInterestHolder m_DisableAllInputInterest;
};
