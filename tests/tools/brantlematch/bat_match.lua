-- bat_match: the computer against the computer with nothing but the baseball bat. One Grib a side,
-- a few steps apart on Greenhill's hill top (where the level puts its two mines, which this match
-- leaves out); the skip go stays for a turn with nobody in reach.

function Initialise()
    lib_ReadScheme()
    lib_Call("lib_QuickSetupMultiplayerGribsAndTeams", lib_QuickSetupMultiplayerGribsAndTeams)
    for slot = 0, 15 do
        local handle, grib = EditContainer(help_GribRecord(slot))
        if slot < 2 then
            grib.Active = true
            grib.TeamIndex = slot
            grib.Spawn = "mine"
        else
            grib.Active = false
        end
        CloseContainer(handle)
    end
    for team = 0, 1 do
        local handle, record = EditContainer(help_TeamRecord(team))
        record.GribCountStart = 1
        CloseContainer(handle)
    end
    SendMessage("GribManager.Reinitialise")
    lib_SetupInventories()
    for group = 0, 3 do
        local handle, stock = EditContainer(help_AllianceInventory(group))
        for _, pair in ipairs(help_StockFields) do
            stock[pair[2]] = 0
        end
        stock.BaseballBat = help_InventoryAmount(-1)
        stock.SkipGo = help_InventoryAmount(-1)
        CloseContainer(handle)
    end
    -- From the first turn on.
    for team = 0, 3 do
        local handle, delays = EditContainer(help_TeamDelays(team))
        delays.BaseballBat = 0
        CloseContainer(handle)
    end
    lib_Call("SetGribpotModes", SetGribpotModes)
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
