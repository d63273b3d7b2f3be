-- tutmove: the first tutorial, moving and aiming. One Grib of the player's team starts at the
-- south end of the training ground. Its first objective is the marker a few steps north; once
-- the Grib has reached it the practice target appears at the north end, and the second objective
-- is to hit it with the bazooka. Both done, the turn ends there and the tutorial is won. The Grib
-- lost (drowned, blown up) or the turns used up first: it is lost. There is no wind.

tut_markerIndex = 1
tut_targetIndex = 2
tut_turnLimit = 6
tut_reached = false
tut_hit = false

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

function Trigger_Collected()
    if GetData("Trigger.Index") ~= tut_markerIndex or tut_reached then
        return
    end
    tut_reached = true
    lib_PlaceMissionTrigger(tut_targetIndex, "TutTarget", 16, 1)
    lib_ShowMissionText("Tut.Moving.Obj.B")
end

function Trigger_Destroyed()
    if GetData("Trigger.Index") == tut_targetIndex then
        tut_hit = true
        if tut_reached then
            lib_MissionGoalMet()
        end
    end
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if not lib_MissionTeamStands() then
        lib_EndMission("Tutorial", false)
    elseif tut_reached and tut_hit then
        lib_ShowMissionText("Tut.Moving.Done")
        lib_EndMission("Tutorial", true)
    elseif lib_turns >= tut_turnLimit then
        lib_EndMission("Tutorial", false)
    end
end

function Initialise()
    lib_missionRules = true
    lib_ReadScheme()
    SetData("TurnTime", 60000)
    lib_SetUpMissionTeam(1, "TutStart")
    lib_SetMissionStock({{"Bazooka", -1}, {"SkipGo", -1}})
    lib_PlaceMissionTrigger(tut_markerIndex, "TutMarker", 24, 0)
    lib_ShowMissionText("Tut.Moving.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
