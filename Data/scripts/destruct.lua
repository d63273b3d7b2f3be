-- destruct: the destruction game. Every team has a keep, the land coded "TM00" to "TM03" for team
-- slots 0 to 3; the team's counter ("HUD.Counter.Team00" to "HUD.Counter.Team03", which the
-- energy lines show in this game) is the share of its keep still standing, in percent, rounded
-- down, so it reaches 0 only when the keep is all but gone. When a turn is over and a team in the
-- game has lost its keep, the match ends: the team with the most of its keep left wins, and a tie
-- for the most is a draw. Otherwise the standard rules play on (a side with no Gribs left loses).
--
-- The level's objective beside the keeps: a supply cache on the hill top (the level's
-- "TriggerSpawn"). The first Grib to reach it takes it, and its side gets one airstrike more.
-- Blasts wear it down; destroyed, it is lost to everyone.

-- The voxels of each team's keep when the match starts (0: the land has no keep for that slot).
dest_keeps = {0, 0, 0, 0}

function dest_CounterName(team)
    return "HUD.Counter.Team" .. help_TwoDigits(team)
end

-- The voxels of the team's keep still standing.
function dest_Remaining(team)
    SendStringMessage("Land.GetLandRemaining", "TM0" .. team)
    return help_Clamp(GetData("Land.LandRemaining"), 0, 65535)
end

-- Each counter follows its keep; a counter is written only when it changes, as every change
-- brings the energy lines on screen.
function dest_UpdateCounters()
    for team = 0, 3 do
        local counter = 0
        local keep = dest_keeps[team + 1]
        if keep > 0 then
            counter = help_Clamp(math.floor(100 * dest_Remaining(team) / keep), 0, 100)
        end
        if GetData(dest_CounterName(team)) ~= counter then
            SetData(dest_CounterName(team), counter)
        end
    end
end

-- Whether the team slot still plays: it has Gribs and has not given up, and has a keep to lose.
function dest_InGame(team)
    local record = QueryContainer(help_TeamRecord(team))
    return record.Active and not record.Surrendered and dest_keeps[team + 1] > 0
end

-- The end of the match when a team in the game has lost its keep: the team slot that wins, -1 for
-- a draw, or nil while the match goes on.
function dest_Outcome()
    local fallen = false
    local best = -1
    local winner = -1
    for team = 0, 3 do
        if dest_InGame(team) then
            local counter = GetData(dest_CounterName(team))
            if counter <= 0 then
                fallen = true
            end
            if counter > best then
                best = counter
                winner = team
            elseif counter == best then
                winner = -1
            end
        end
    end
    if not fallen then
        return nil
    end
    return winner
end

-- The cache's trigger number and make.
dest_cacheIndex = 1
dest_cacheRadius = 20
dest_cacheHitPoints = 60

function dest_PlaceCache()
    SendMessage("GameLogic.ResetTriggerParams")
    SetData("Trigger.Index", dest_cacheIndex)
    SetData("Trigger.Radius", dest_cacheRadius)
    SetData("Trigger.HitPoints", dest_cacheHitPoints)
    -- Any Grib of any side takes it; any side's blasts wear it down.
    SetData("Trigger.TeamCollect", -1)
    SetData("Trigger.GribCollect", -1)
    SetData("Trigger.TeamDestroy", -1)
    SendMessage("GameLogic.CreateTrigger")
    SendMessage("GameLogic.ResetTriggerParams")
end

-- A Grib reached the cache: one airstrike more for its side (an unlimited stock stays so).
function Trigger_Collected()
    if GetData("Trigger.Index") ~= dest_cacheIndex then
        return
    end
    local grib = GetData("Trigger.Collector")
    if grib < 0 or grib > 15 then
        return
    end
    local team = QueryContainer(help_GribRecord(grib)).TeamIndex
    if team < 0 or team > 3 then
        return
    end
    local group = help_Clamp(QueryContainer(help_TeamRecord(team)).AlliedGroup, 0, 3)
    local handle, stock = EditContainer(help_AllianceInventory(group))
    -- The stock is a byte, read signed: 255 (unlimited) reads -1.
    local have = stock.Airstrike
    if have < 0 then
        have = have + 256
    end
    if have < 254 then
        stock.Airstrike = have + 1
    end
    CloseContainer(handle)
end

function TurnEnded()
    SendMessage("GameLogic.Turn.Ended")
    dest_UpdateCounters()
    local outcome = dest_Outcome()
    if outcome ~= nil then
        lib_EndGame(outcome)
    end
end

-- The land changed: the keeps may have lost voxels.
function Land_NewShape()
    dest_UpdateCounters()
end

function Initialise()
    for team = 0, 3 do
        dest_keeps[team + 1] = dest_Remaining(team)
    end
    dest_UpdateCounters()
    dest_PlaceCache()
    lib_StartStandardGame()
end
