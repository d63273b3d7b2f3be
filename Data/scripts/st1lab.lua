-- st1lab: the chapter's fifth mission, the laboratory door. A Grib of the story team starts south
-- of the laboratory; generators hold its door shut, one standing at the north end and, once it is
-- down, the next rising in its place. The third down, the turn ends there, the door opens and the
-- mission is won, and the chapter closes with its scene ("Story.Laboratory.Outro", the level
-- bank's cut-scene, played as the game's end). The Grib lost, or five turns over first: it is lost.

story_generators = 3
story_turnLimit = 5
story_down = 0

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

-- Generator k is trigger number k; the next rises when a turn is over.
story_standing = false

function story_RaiseGenerator()
    lib_PlaceMissionTrigger(story_down + 1, "StoryTarget", 16, 1)
    story_standing = true
end

function Trigger_Destroyed()
    if story_standing and GetData("Trigger.Index") == story_down + 1 then
        story_standing = false
        story_down = story_down + 1
        if story_down >= story_generators then
            lib_MissionGoalMet()
        end
    end
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if not lib_MissionTeamStands() then
        lib_EndMission("Mission", false)
    elseif story_down >= story_generators then
        lib_ShowMissionText("Story.Laboratory.Done")
        SetData("EFMV.GameOverMovie", "Story.Laboratory.Outro")
        lib_EndMission("Mission", true)
    elseif lib_turns >= story_turnLimit then
        lib_EndMission("Mission", false)
    elseif not story_standing then
        story_RaiseGenerator()
        lib_ShowMissionText("Story.Laboratory.Obj.B")
    end
end

function Initialise()
    lib_missionRules = true
    lib_ReadScheme()
    SetData("TurnTime", 60000)
    lib_SetUpMissionTeam(1, "StoryStart")
    lib_SetMissionStock({{"Bazooka", -1}, {"SkipGo", -1}})
    story_RaiseGenerator()
    lib_ShowMissionText("Story.Laboratory.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
