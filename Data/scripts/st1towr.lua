-- st1towr: the story's fourth mission, the watchtower. A Grib of the story team starts at the
-- south end of the headland; the first objective is the foot of the path a few steps north. Once
-- it is reached the tower's lamp shows at the north end, and the second objective is to put it out
-- with the bazooka. Both done, the turn ends there and the mission is won. The Grib lost, or four
-- turns over first: it is lost.

story_markerIndex = 1
story_lampIndex = 2
story_turnLimit = 4
story_reached = false
story_out = false

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

function Trigger_Collected()
    if GetData("Trigger.Index") ~= story_markerIndex or story_reached then
        return
    end
    story_reached = true
    lib_PlaceMissionTrigger(story_lampIndex, "StoryTarget", 16, 1)
    lib_ShowMissionText("Story.Tower.Obj.B")
    if story_out then
        lib_MissionGoalMet()
    end
end

function Trigger_Destroyed()
    if GetData("Trigger.Index") == story_lampIndex then
        story_out = true
        if story_reached then
            lib_MissionGoalMet()
        end
    end
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if not lib_MissionTeamStands() then
        lib_EndMission("Mission", false)
    elseif story_reached and story_out then
        lib_ShowMissionText("Story.Tower.Done")
        lib_EndMission("Mission", true)
    elseif lib_turns >= story_turnLimit then
        lib_EndMission("Mission", false)
    end
end

function Initialise()
    lib_missionRules = true
    lib_ReadScheme()
    SetData("TurnTime", 60000)
    lib_SetUpMissionTeam(1, "StoryStart")
    lib_SetMissionStock({{"Bazooka", -1}, {"SkipGo", -1}})
    lib_PlaceMissionTrigger(story_markerIndex, "StoryMarker", 24, 0)
    lib_ShowMissionText("Story.Tower.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
