-- chaldash: the quickest challenge, the dash along the causeway. One Grib of the player's team
-- starts at the south end; three flags stand along the way north. The Grib takes a flag by
-- reaching it. The third taken, the turn ends there and the challenge is won; the time it took is
-- the one the records keep. The Grib lost, or three turns over with a flag left: it is lost.

chal_flags = 3
chal_turnLimit = 3
chal_taken = 0

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

-- Flag k is trigger number k; each counts once.
chal_takenFlags = {}

function Trigger_Collected()
    local index = GetData("Trigger.Index")
    if index < 1 or index > chal_flags or chal_takenFlags[index] then
        return
    end
    chal_takenFlags[index] = true
    chal_taken = chal_taken + 1
    if chal_taken < chal_flags then
        lib_ShowMissionText("Chal.Dash.Obj.B")
    else
        lib_MissionGoalMet()
    end
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if not lib_MissionTeamStands() then
        lib_EndMission("Challenge", false)
    elseif chal_taken >= chal_flags then
        lib_ShowMissionText("Chal.Dash.Done")
        lib_EndMission("Challenge", true)
    elseif lib_turns >= chal_turnLimit then
        lib_EndMission("Challenge", false)
    end
end

function Initialise()
    lib_missionRules = true
    lib_ReadScheme()
    SetData("TurnTime", 60000)
    lib_SetUpMissionTeam(1, "ChalStart")
    lib_SetMissionStock({{"SkipGo", -1}})
    lib_PlaceMissionTrigger(1, "ChalFlag1", 24, 0)
    lib_PlaceMissionTrigger(2, "ChalFlag2", 24, 0)
    lib_PlaceMissionTrigger(3, "ChalFlag3", 24, 0)
    lib_ShowMissionText("Chal.Dash.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
