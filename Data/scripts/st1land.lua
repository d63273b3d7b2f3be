-- st1land: the story's first mission, the landing. A Grib of the story team starts at the south
-- end of the jetty; the first objective is the beach marker a few steps north. Reached, the turn
-- ends there and the mission is won. The Grib lost, or three turns over first: it is lost. The
-- chapter opens with its scene ("Story.Landing.Intro", the level bank's cut-scene); the first turn
-- begins when it is over (or skipped, or not found).

story_markerIndex = 1
story_turnLimit = 3
story_reached = false
story_begun = false

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

function Trigger_Collected()
    if GetData("Trigger.Index") == story_markerIndex and not story_reached then
        story_reached = true
        lib_ShowMissionText("Story.Landing.Obj.B")
        lib_MissionGoalMet()
    end
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if not lib_MissionTeamStands() then
        lib_EndMission("Mission", false)
    elseif story_reached then
        lib_ShowMissionText("Story.Landing.Done")
        lib_EndMission("Mission", true)
    elseif lib_turns >= story_turnLimit then
        lib_EndMission("Mission", false)
    end
end

function story_Begin()
    if story_begun then
        return
    end
    story_begun = true
    lib_ShowMissionText("Story.Landing.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end

function EFMV_Terminated()
    story_Begin()
end

function Initialise()
    lib_missionRules = true
    lib_ReadScheme()
    SetData("TurnTime", 60000)
    lib_SetUpMissionTeam(1, "StoryStart")
    lib_SetMissionStock({{"Bazooka", -1}, {"SkipGo", -1}})
    lib_PlaceMissionTrigger(story_markerIndex, "StoryMarker", 24, 0)
    SetData("EFMV.MovieName", "Story.Landing.Intro")
    SendMessage("EFMV.Play")
end
