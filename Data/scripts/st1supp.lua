-- st1supp: the story's second mission, the supply crate. A Grib of the story team starts at the
-- south end of the clearing; the Professor's locked crate stands at the north end, and the only
-- key is the bazooka. The crate destroyed, the turn ends there and the mission is won. The Grib lost,
-- or three turns over first: it is lost. A crate opened with the very first shot gives up the
-- Professor's spare Icarus potion as well (a find the end of the game shows, once ever).

story_crateIndex = 1
story_turnLimit = 3
story_opened = false
story_findItem = "Lock.Weapon.IcarusPotion"

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

function Trigger_Destroyed()
    if GetData("Trigger.Index") == story_crateIndex then
        if not story_opened and lib_turns == 1 then
            SendStringMessage("ZNMsg.EasterEggFound", story_findItem)
        end
        story_opened = true
        lib_MissionGoalMet()
    end
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if not lib_MissionTeamStands() then
        lib_EndMission("Mission", false)
    elseif story_opened then
        lib_ShowMissionText("Story.Supplies.Done")
        lib_EndMission("Mission", true)
    elseif lib_turns >= story_turnLimit then
        lib_EndMission("Mission", false)
    else
        lib_ShowMissionText("Story.Supplies.Obj.B")
    end
end

function Initialise()
    lib_missionRules = true
    lib_ReadScheme()
    SetData("TurnTime", 60000)
    lib_SetUpMissionTeam(1, "StoryStart")
    lib_SetMissionStock({{"Bazooka", -1}, {"SkipGo", -1}})
    lib_PlaceMissionTrigger(story_crateIndex, "StoryTarget", 16, 1)
    lib_ShowMissionText("Story.Supplies.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
