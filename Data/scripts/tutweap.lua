-- tutweap: the second tutorial, weapons and utilities. One Grib of the player's team starts at
-- the south end of the range; a wall hides the target beyond it, which only a thrown weapon
-- reaches. The first objective is to destroy the target with grenades; the second, once it is
-- gone, is to take off with the jetpack. Both done when a turn is over: the tutorial is won. The
-- Grib lost or the turns used up first: it is lost.

tut_targetIndex = 1
tut_turnLimit = 6
tut_jetpacks = 3
tut_hit = false
tut_flown = false

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

function Trigger_Destroyed()
    if GetData("Trigger.Index") == tut_targetIndex and not tut_hit then
        tut_hit = true
        lib_ShowMissionText("Tut.Weapons.Obj.B")
    end
end

-- The jetpack counts once the target is gone: a take-off uses one of the side's jetpacks.
function tut_JetpacksLeft()
    return QueryContainer(help_AllianceInventory(0)).Jetpack
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if tut_hit and tut_JetpacksLeft() < tut_jetpacks then
        tut_flown = true
    end
    tut_jetpacks = tut_JetpacksLeft()
    if not lib_MissionTeamStands() then
        lib_EndMission("Tutorial", false)
    elseif tut_hit and tut_flown then
        lib_ShowMissionText("Tut.Weapons.Done")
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
    lib_SetMissionStock({{"Grenade", -1}, {"Jetpack", tut_jetpacks}, {"SkipGo", -1}})
    lib_PlaceMissionTrigger(tut_targetIndex, "TutTarget", 16, 30)
    lib_ShowMissionText("Tut.Weapons.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
