-- chalgall: the endurance challenge, the shooting gallery. One Grib of the player's team stands at
-- the south end of the field with a bazooka; a target stands at the north end. Every turn must
-- bring the target down: a new one then rises in its place. A turn that ends with the target
-- still standing, or the Grib lost, ends the challenge lost; the fifth target down wins it. There
-- is no wind, and every target stands where the first did.

chal_targets = 5
chal_down = 0
chal_standing = false

function SetWind()
    SetData("Wind.Direction", 0)
    SetData("Wind.Speed", 0)
end

-- Target k is trigger number k, so a destroyed one is never mistaken for the one standing.
function chal_RaiseTarget()
    lib_PlaceMissionTrigger(chal_down + 1, "ChalTarget", 16, 1)
    chal_standing = true
end

function Trigger_Destroyed()
    if chal_standing and GetData("Trigger.Index") == chal_down + 1 then
        chal_standing = false
        chal_down = chal_down + 1
        if chal_down >= chal_targets then
            lib_MissionGoalMet()
        end
    end
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    if not lib_MissionTeamStands() or chal_standing then
        lib_EndMission("Challenge", false)
    elseif chal_down >= chal_targets then
        lib_ShowMissionText("Chal.Gallery.Done")
        lib_EndMission("Challenge", true)
    else
        chal_RaiseTarget()
        lib_ShowMissionText("Chal.Gallery.Obj.B")
    end
end

function Initialise()
    lib_missionRules = true
    lib_ReadScheme()
    SetData("TurnTime", 60000)
    lib_SetUpMissionTeam(1, "ChalStart")
    lib_SetMissionStock({{"Bazooka", -1}, {"SkipGo", -1}})
    chal_RaiseTarget()
    lib_ShowMissionText("Chal.Gallery.Obj.A")
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
