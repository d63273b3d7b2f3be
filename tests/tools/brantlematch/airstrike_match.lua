-- airstrike_match: the computer against the computer on the standard set-up with nothing but the
-- airstrike (and the skip go).

function Initialise()
    lib_ReadScheme()
    lib_Call("lib_QuickSetupMultiplayerGribsAndTeams", lib_QuickSetupMultiplayerGribsAndTeams)
    lib_SetupInventories()
    for group = 0, 3 do
        local handle, stock = EditContainer(help_AllianceInventory(group))
        for _, pair in ipairs(help_StockFields) do
            stock[pair[2]] = 0
        end
        stock.Airstrike = help_InventoryAmount(-1)
        stock.SkipGo = help_InventoryAmount(-1)
        CloseContainer(handle)
    end
    -- From the first turn on.
    for team = 0, 3 do
        local handle, delays = EditContainer(help_TeamDelays(team))
        delays.Airstrike = 0
        CloseContainer(handle)
    end
    SendMessage("GameLogic.PlaceObjects")
    lib_Call("SetGribpotModes", SetGribpotModes)
    SendMessage("Timer.StartGame")
    lib_StartTurn()
end
