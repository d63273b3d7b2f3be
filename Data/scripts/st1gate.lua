-- st1gate: the story's third mission, the garden wall. A Grib of the story team starts at the
-- south end of the garden; a wall hides the gate's lock beyond it, which only a thrown weapon
-- reaches. The lock destroyed, the turn ends there and the mission is won. The Grib lost, or three
-- turns over first: it is lost.

story_lockIndex = 1
story_turnLimit = 3
story_opened = false

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

function Trigger_Destroyed()
    if GetData("Trigger.Index") == story_lockIndex then
        story_opened = true
        lib_MissionGoalMet()
    end
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if not lib_MissionTeamStands() then
        lib_EndMission("Mission", false)
    elseif story_opened then
        lib_ShowMissionText("Story.Gate.Done")
        lib_EndMission("Mission", true)
    elseif lib_turns >= story_turnLimit then
        lib_EndMission("Mission", false)
    else
        lib_ShowMissionText("Story.Gate.Obj.B")
    end
end

function Initialise()
    lib_missionRules = true
    lib_ReadScheme()
    SetData("TurnTime", 60000)
    lib_SetUpMissionTeam(1, "StoryStart")
    lib_SetMissionStock({{"Grenade", -1}, {"SkipGo", -1}})
    lib_PlaceMissionTrigger(story_lockIndex, "StoryTarget", 16, 30)
    lib_ShowMissionText("Story.Gate.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
