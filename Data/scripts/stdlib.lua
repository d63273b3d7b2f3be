-- stdlib: the turn rules of a standard match, loaded before every level script.
--
-- A level script defines Initialise and calls lib_StartStandardGame (or builds its own start
-- from the lib_ functions). The library answers the game's event messages itself; a level
-- script changes the rules only through the functions it may redefine: TurnStarted, TurnEnded,
-- SetWind, DoOncePerTurnFunctions, SetGribpotModes, lib_QuickSetupMultiplayerGribsAndTeams and
-- Grib_Damaged_Current.
--
-- One turn: the next Grib is chosen and the hot-seat clock runs; the player's first input (or
-- the clock) starts the turn clock (in a network game only the clock: the player's input is held
-- off until it runs out, so it runs out at the same time on every machine); a shot starts the retreat clock; when the turn or retreat
-- clock runs out the turn ends ("GameLogic.EndTurn"); once nothing moves the post-activity
-- clock runs, then damage is applied; once nothing moves again the turn is over: a side that
-- is the last one standing wins, otherwise a crate may drop and the next turn starts.

-- The phase of the turn: "setup", "hotseat", "playing", "retreat", "ending", "settling",
-- "damage", "crate", "over".
lib_state = "setup"
lib_suddenDeath = false
-- Set by a mission's script (a tutorial, a challenge, a story mission): its own rules end the game.
lib_missionRules = false
lib_turns = 0
-- The slot of the Grib whose turn it is (-1 before the first).
lib_turnGrib = -1

-- ---------------------------------------------------------------------------------------------
-- Functions a level script may redefine

-- The wind of the next turn: a random direction, a random strength up to the scheme's.
function SetWind()
    local scheme = QueryContainer("GM.SchemeData")
    local strength = help_Clamp(scheme.WindMaxStrength, 0, 100)
    SetData("Wind.Direction", math.random() * 2 * math.pi)
    SetData("Wind.Speed", math.random() * strength * GetData("Wind.StrengthUnit"))
end

function TurnStarted()
    SendMessage("GameLogic.Turn.Started")
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
end

-- Once after every turn, before the next: in sudden death the water rises.
function DoOncePerTurnFunctions()
    if lib_suddenDeath then
        local scheme = QueryContainer("GM.SchemeData")
        local rise = GetData("SuddenDeath.WaterRise") * help_Clamp(scheme.WaterSpeed, 0, 10)
        SetData("Water.Level", GetData("Water.Level") + rise)
    end
end

-- The slot machine's modes of the match.
function SetGribpotModes()
    SendMessage("Gribpot.SetupModes")
end

-- The teams and Gribs of "GM.GameInitData" become the match's team and Grib records, with the
-- scheme's health; each team's Gribs take turns from its first Grib on.
function lib_QuickSetupMultiplayerGribsAndTeams()
    local init = QueryContainer("GM.GameInitData")
    local scheme = QueryContainer("GM.SchemeData")
    local health = help_Clamp(scheme.GribHealth, 1, 9999)
    local teams = help_Clamp(init.NumberOfTeams, 0, 4)
    local slot = 0
    for team = 0, 3 do
        local handle, record = EditContainer(help_TeamRecord(team))
        local gribs = 0
        if team < teams then
            gribs = help_Clamp(help_TeamField(init, team, "NumOfGribs"), 0, 6)
        end
        record.Active = gribs > 0
        record.Name = help_TeamField(init, team, "Name")
        record.AlliedGroup = help_Clamp(help_TeamField(init, team, "AlliedGroup"), 0, 3)
        record.TeamColour = team
        record.GribCountStart = gribs
        record.Surrendered = false
        record.IsAIControlled = help_TeamField(init, team, "Skill") > 0
        record.Skill = help_Clamp(help_TeamField(init, team, "Skill"), 0, 5)
        record.IsLocal = help_TeamField(init, team, "IsLocal")
        record.SfxBankName = help_TeamField(init, team, "Speech")
        -- What the team wears; a Grib without its own choice wears its team's.
        record.ATT_Hat = help_TeamField(init, team, "HatAttachment")
        record.ATT_Glasses = help_TeamField(init, team, "GlassesAttachment")
        record.ATT_Gloves = help_TeamField(init, team, "GlovesAttachment")
        record.ATT_Tash = help_TeamField(init, team, "TashAttachment")
        CloseContainer(handle)
        local first = help_TeamField(init, team, "FirstGrib")
        if first < 0 then
            first = 0
        end
        for n = 0, gribs - 1 do
            if slot < 16 then
                local grib = (first + n) % gribs
                local gh, g = EditContainer(help_GribRecord(slot))
                g.Active = true
                g.Name = help_GribName(init, team, grib)
                g.TeamIndex = team
                g.Energy = health
                g.InitialEnergy = health
                g.IsAllowedToTakeTurn = true
                g.Spawn = "spawn" -- a random place in the side's spawn volume
                g.SfxBankName = help_TeamField(init, team, "Speech")
                CloseContainer(gh)
                slot = slot + 1
            end
        end
    end
    for rest = slot, 15 do
        local gh, g = EditContainer(help_GribRecord(rest))
        g.Active = false
        CloseContainer(gh)
    end
    SendMessage("GribManager.Reinitialise")
end

-- The event "Grib.Damaged.Current": what a Grib's damage does at once; nothing more than the
-- rules do already.
function Grib_Damaged_Current()
end

-- A rule a level script redefined that fails (a Lua error) must not stop the match, as an error
-- that reaches the game stops the whole script: the failure goes to the commentary panel's debug
-- line, where the game shows script failures, with the rule's name, and the turn goes on without it.
function lib_Call(name, rule)
    local ok, message = pcall(rule)
    if not ok then
        SendStringMessage("CommentaryPanel.DebugText", "Level script: " .. name .. " failed in turn " .. lib_turns ..
                          ": " .. tostring(message) .. "; the match goes on without it")
    end
end

-- ---------------------------------------------------------------------------------------------
-- The start of a match

-- The clocks and crates of the scheme.
function lib_ReadScheme()
    local scheme = QueryContainer("GM.SchemeData")
    SetData("TurnTime", help_Clamp(scheme.TurnTime, 0, 600000))
    SetData("RoundTime", help_Clamp(scheme.RoundTime, 0, 86400000))
    SetData("HotSeatTime", help_Clamp(scheme.HotSeat, 0, 60000))
    SetData("PostActivityTime", GetData("Turn.PostActivityTime"))
    SetData("Crate.HealthInCrates", help_Clamp(scheme.HealthInCrates, 0, 1000))
    -- With the scheme's Grib selection on, each side chooses the Grib of its turn (the HUD's arrow
    -- over it, the computer's own choice).
    if scheme.GribSelect ~= 0 then
        SetData("ChooseGrib.Enabled", 1)
    else
        SetData("ChooseGrib.Enabled", 0)
    end
    if scheme.MineFuse >= 0 then
        SetData("Mine.MinFuse", scheme.MineFuse * 1000)
        SetData("Mine.MaxFuse", scheme.MineFuse * 1000)
    end
end

-- Every side starts with the scheme's stock: the weapons go to the allied groups' inventories
-- and the turns before each may be used to the teams' delays.
function lib_SetupInventories()
    local scheme = QueryContainer("GM.SchemeData")
    local ih, stock = EditContainer("Inventory.Alliance.Default")
    local dh, delays = EditContainer("Inventory.WeaponDelays.Default")
    for _, pair in ipairs(help_StockFields) do
        local settings = scheme[pair[1]]
        if settings ~= nil then
            stock[pair[2]] = help_InventoryAmount(settings.Ammo)
            delays[pair[2]] = help_Clamp(settings.Delay, 0, 255)
        end
    end
    CloseContainer(dh)
    CloseContainer(ih)
    for group = 0, 3 do
        CopyContainer("Inventory.Alliance.Default", help_AllianceInventory(group))
        CopyContainer("Inventory.WeaponDelays.Default", help_TeamDelays(group))
    end
end

function lib_StartStandardGame()
    lib_ReadScheme()
    lib_Call("lib_QuickSetupMultiplayerGribsAndTeams", lib_QuickSetupMultiplayerGribsAndTeams)
    lib_SetupInventories()
    SendMessage("GameLogic.PlaceObjects")
    lib_Call("SetGribpotModes", SetGribpotModes)
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end

-- ---------------------------------------------------------------------------------------------
-- The turn

function lib_StartTurn()
    lib_turns = lib_turns + 1
    lib_Call("SetWind", SetWind)
    SendMessage("GameLogic.ActivateNextGrib")
    lib_turnGrib = GetData("ActiveGribIndex")
    lib_state = "hotseat"
    lib_Call("TurnStarted", TurnStarted)
    -- The Grib takes up the weapon it last held (the bazooka at first), or the first it still
    -- has: fire without a choice from the panel fires that.
    if lib_turnGrib >= 0 then
        SendMessage("Weapon.Create")
    end
    local team = GetData("CurrentTeamIndex")
    if team >= 0 and team < 4 and QueryContainer(help_TeamRecord(team)).IsAIControlled then
        SendMessage("AI.PerformDefaultAITurn")
    end
    SendMessage("Timer.StartHotSeatTimer")
end

-- The turn is over for the player: stop the clock, put the weapon away, take the Grib's control
-- away, and wait until nothing moves. The weapon goes too: a gun between its shots stays busy
-- until it is put away, and the turn would wait for it for ever.
function lib_EndTurn()
    if lib_state ~= "playing" and lib_state ~= "retreat" and lib_state ~= "hotseat" then
        return
    end
    lib_state = "ending"
    -- The player's control ends: from here the people watch, and in a network game every machine
    -- makes its turn-end record now, at the same logical time, and compares it with the others'.
    SendMessage("Net.DisableAllInput")
    SendMessage("Timer.EndTurn")
    SendMessage("Weapon.Delete")
    SendMessage("GameLogic.EndTurn")
    if lib_state == "ending" and GetData("ObjectCount.Active") == 0 then
        lib_Settle()
    end
end

-- Nothing moves: the post-activity clock lets the last effects play.
function lib_Settle()
    lib_state = "settling"
    SendMessage("Timer.StartPostActivity")
end

function lib_ApplyDamage()
    lib_state = "damage"
    -- The shot has settled: a team mate praises one that hurt the enemy well (once a turn).
    SendMessage("GameLogic.TriggerGoodShot")
    SendMessage("GameLogic.ApplyDamage")
    if GetData("ObjectCount.Active") == 0 then
        lib_FinishTurn()
    end
end

-- The match is over: the team slot wins, or with none (-1) it is a draw. A level script with
-- rules of its own may end the match this way from TurnEnded; no further turn starts.
function lib_EndGame(team)
    lib_state = "over"
    SendMessage("Timer.EndGame")
    if team >= 0 and team < 4 then
        SendIntMessage("GameLogic.Win", team)
    else
        SendMessage("GameLogic.Draw")
    end
end

-- The side still standing, if only one is: it wins; none: a draw. A mission's script decides its
-- own end (lib_EndMission), so it sets lib_missionRules and the last side standing wins nothing.
function lib_GameIsDecided()
    if lib_missionRules then
        return lib_state == "over"
    end
    SendMessage("GribManager.GetActiveAlliances")
    local sides = GetData("AllianceCount")
    if sides > 1 then
        return false
    end
    if sides == 1 then
        SendMessage("GribManager.GetSurvivingTeam")
        lib_EndGame(GetData("SurvivingTeamIndex"))
    else
        lib_EndGame(-1)
    end
    return true
end

function lib_FinishTurn()
    lib_Call("TurnEnded", TurnEnded)
    if lib_state == "over" or lib_GameIsDecided() then
        return
    end
    lib_Call("DoOncePerTurnFunctions", DoOncePerTurnFunctions)
    lib_state = "crate"
    SendMessage("GameLogic.DropRandomCrate")
    -- A falling crate (or the rules' pause when none falls) ends with "GameLogic.NoActivity".
    if GetData("ObjectCount.Active") == 0 then
        lib_StartTurn()
    end
end

-- ---------------------------------------------------------------------------------------------
-- Event messages

function Timer_HotSeatTimedOut()
    if lib_state == "hotseat" then
        lib_state = "playing"
        SendMessage("Timer.StartTurn")
    end
end

function Weapon_Fired()
    if lib_state == "playing" or lib_state == "hotseat" then
        lib_state = "retreat"
    end
end

function Timer_TurnTimedOut()
    lib_EndTurn()
end

function Timer_RetreatTimedOut()
    lib_EndTurn()
end

function GameLogic_EndTurn_Immediate()
    lib_EndTurn()
end

-- The Grib whose turn it is died (drowned, fell off the world): nobody is left to play the
-- turn, so it ends now rather than when its clock runs out.
function Grib_Died()
    if lib_turnGrib >= 0 and GetData("DeadGrib.Id") == lib_turnGrib then
        lib_EndTurn()
    end
end

function GameLogic_NoActivity()
    if lib_state == "ending" then
        lib_Settle()
    elseif lib_state == "damage" then
        lib_FinishTurn()
    elseif lib_state == "crate" then
        lib_StartTurn()
    end
end

function Timer_PostActivityTimedOut()
    if lib_state == "settling" then
        lib_ApplyDamage()
    end
end

-- The round clock ran out: sudden death until one side is left.
function Timer_GameTimedOut()
    if not lib_suddenDeath then
        lib_suddenDeath = true
        SendMessage("GameLogic.ActivateSuddenDeath")
        -- The commentary's own sudden-death line and the sudden-death music.
        SendMessage("Comment.SuddenDeath")
    end
end

function Timer_EndGame()
    lib_state = "over"
end

-- ---------------------------------------------------------------------------------------------
-- Missions: tutorials, challenges and the story's missions

-- The player's team of "GM.GameInitData" (team 1 there) plays in team slot 0 with its first
-- `gribs` Gribs (1 to 6), each placed at the next decoration named `spawn`, with the scheme's
-- health; the other team slots and Grib slots are empty.
function lib_SetUpMissionTeam(gribs, spawn)
    local init = QueryContainer("GM.GameInitData")
    local scheme = QueryContainer("GM.SchemeData")
    local health = help_Clamp(scheme.GribHealth, 1, 9999)
    gribs = help_Clamp(gribs, 1, 6)
    for team = 0, 3 do
        local handle, record = EditContainer(help_TeamRecord(team))
        record.Active = team == 0
        record.GribCountStart = 0
        if team == 0 then
            record.Name = help_TeamField(init, 0, "Name")
            record.AlliedGroup = 0
            record.TeamColour = 0
            record.GribCountStart = gribs
            record.Surrendered = false
            record.IsAIControlled = false
            record.Skill = 0
            record.IsLocal = true
            record.SfxBankName = help_TeamField(init, 0, "Speech")
            record.ATT_Hat = help_TeamField(init, 0, "HatAttachment")
            record.ATT_Glasses = help_TeamField(init, 0, "GlassesAttachment")
            record.ATT_Gloves = help_TeamField(init, 0, "GlovesAttachment")
            record.ATT_Tash = help_TeamField(init, 0, "TashAttachment")
        end
        CloseContainer(handle)
    end
    for slot = 0, 15 do
        local gh, g = EditContainer(help_GribRecord(slot))
        g.Active = slot < gribs
        if slot < gribs then
            g.Name = help_GribName(init, 0, slot)
            g.TeamIndex = 0
            g.Energy = health
            g.InitialEnergy = health
            g.IsAllowedToTakeTurn = true
            g.Spawn = spawn
            g.SfxBankName = help_TeamField(init, 0, "Speech")
        end
        CloseContainer(gh)
    end
    SendMessage("GribManager.Reinitialise")
end

-- Every side's stock is only what the mission hands out: `stock` lists {inventory field, amount}
-- pairs (-1: unlimited); everything else is 0, and nothing waits for a turn.
function lib_SetMissionStock(stock)
    local ih, inventory = EditContainer("Inventory.Alliance.Default")
    local dh, delays = EditContainer("Inventory.WeaponDelays.Default")
    for _, pair in ipairs(help_StockFields) do
        inventory[pair[2]] = 0
        delays[pair[2]] = 0
    end
    for _, pair in ipairs(stock) do
        inventory[pair[1]] = help_InventoryAmount(pair[2])
    end
    CloseContainer(dh)
    CloseContainer(ih)
    for group = 0, 3 do
        CopyContainer("Inventory.Alliance.Default", help_AllianceInventory(group))
        CopyContainer("Inventory.WeaponDelays.Default", help_TeamDelays(group))
    end
end

-- A marker of the mission: trigger number `index` at the decoration `spawn`, of the radius given.
-- `hitPoints` > 0 makes a target that blasts wear down and no Grib can take; otherwise the
-- player's Gribs take it by reaching it, and no blast harms it.
function lib_PlaceMissionTrigger(index, spawn, radius, hitPoints)
    SendMessage("GameLogic.ResetTriggerParams")
    SetData("Trigger.Index", index)
    SetData("Trigger.Spawn", spawn)
    SetData("Trigger.Radius", radius)
    SetData("Trigger.Visibility", 1)
    SetData("Trigger.GribCollect", -1)
    if hitPoints > 0 then
        SetData("Trigger.HitPoints", hitPoints)
        SetData("Trigger.TeamCollect", 4)
        SetData("Trigger.TeamDestroy", -1)
    else
        SetData("Trigger.HitPoints", 1000000)
        SetData("Trigger.TeamCollect", 0)
        SetData("Trigger.TeamDestroy", 4)
    end
    SendMessage("GameLogic.CreateTrigger")
    SendMessage("GameLogic.ResetTriggerParams")
end

-- A line of the mission's own on the commentary panel: the name of a text of the language banks.
function lib_ShowMissionText(name)
    SetData("CommentaryPanel.Comment", name)
    SendMessage("CommentaryPanel.ScriptText")
end

-- Whether any of the player's Gribs still stands.
function lib_MissionTeamStands()
    SendMessage("GribManager.GetActiveAlliances")
    return GetData("AllianceCount") > 0
end

-- The mission is over: `kind` is "Tutorial", "Challenge" or "Mission" (the story's), won or lost.
-- The game's own end of game takes it from here; no further turn starts.
-- A mission's goal is met in the middle of a turn (its marker reached, its last flag taken, its
-- target down): the turn ends now, and the mission with it once nothing moves, rather than when the
-- turn's clock runs out. A turn already ending is left to end.
function lib_MissionGoalMet()
    lib_EndTurn()
end

function lib_EndMission(kind, won)
    if lib_state == "over" then
        return
    end
    lib_state = "over"
    SendMessage("Timer.EndGame")
    if kind == "Tutorial" and won then
        SendMessage("GameLogic.Tutorial.Success")
    elseif kind == "Tutorial" then
        SendMessage("GameLogic.Tutorial.Failure")
    elseif kind == "Challenge" and won then
        SendMessage("GameLogic.Challenge.Success")
    elseif kind == "Challenge" then
        SendMessage("GameLogic.Challenge.Failure")
    elseif won then
        SendMessage("GameLogic.Mission.Success")
    else
        SendMessage("GameLogic.Mission.Failure")
    end
end
