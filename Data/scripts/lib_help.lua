-- lib_help: small helpers of the standard level scripts. Loaded before every level script,
-- after stdlib. Level scripts get the base and math libraries and the container functions only
-- (no string or table library), so names are built by concatenation.

-- Slot names of the match records.
function help_TwoDigits(n)
    if n < 10 then
        return "0" .. n
    end
    return "" .. n
end

function help_GribRecord(slot)
    return "Grib.Data" .. help_TwoDigits(slot)
end

function help_TeamRecord(team)
    return "Team.Data" .. help_TwoDigits(team)
end

function help_AllianceInventory(group)
    return "Inventory.Alliance" .. help_TwoDigits(group)
end

function help_TeamDelays(team)
    return "Inventory" .. team .. ".WeaponDelays"
end

-- The field of team slot n (0 to 3) of "GM.GameInitData": help_TeamField(init, 1, "Name") is
-- init.T2_Name.
function help_TeamField(init, team, field)
    return init["T" .. (team + 1) .. "_" .. field]
end

function help_GribName(init, team, grib)
    return init["T" .. (team + 1) .. "_W" .. (grib + 1) .. "_Name"]
end

function help_Clamp(value, low, high)
    if value < low then
        return low
    end
    if value > high then
        return high
    end
    return value
end

-- An amount of the scheme as an inventory byte: -1 (unlimited) is 255.
function help_InventoryAmount(ammo)
    if ammo < 0 then
        return 255
    end
    return help_Clamp(ammo, 0, 254)
end

-- The scheme's settings (fields of "GM.SchemeData") and the inventory field each one fills.
-- The inventory and delay records name their fields after the weapons; the scheme does too, but
-- for the Grib select utility.
help_StockFields = {
    {"Bazooka", "Bazooka"}, {"Grenade", "Grenade"}, {"ClusterGrenade", "ClusterGrenade"},
    {"Airstrike", "Airstrike"}, {"Dynamite", "Dynamite"}, {"RidoViriVavoziv", "RidoViriVavoziv"},
    {"BananaBomb", "BananaBomb"}, {"Landmine", "Landmine"}, {"Shotgun", "Shotgun"},
    {"BaseballBat", "BaseballBat"}, {"Prod", "Prod"}, {"FirePunch", "FirePunch"},
    {"HomingMissile", "HomingMissile"}, {"Flood", "Flood"}, {"Sheep", "Sheep"},
    {"GasCanister", "GasCanister"}, {"OldWoman", "OldWoman"}, {"DaredidoRodaze", "DaredidoRodaze"},
    {"SuperSheep", "SuperSheep"}, {"Starburst", "Starburst"}, {"WeaponFactoryWeapon", "WeaponFactoryWeapon"},
    {"AlienAbduction", "AlienAbduction"}, {"Fatkins", "Fatkins"}, {"Scouser", "Scouser"},
    {"NoMoreNails", "NoMoreNails"}, {"PoisonArrow", "PoisonArrow"}, {"SentryGun", "SentryGun"},
    {"SniperRifle", "SniperRifle"}, {"SuperAirstrike", "SuperAirstrike"}, {"Girder", "Girder"},
    {"NinjaRope", "NinjaRope"}, {"Parachute", "Parachute"}, {"Jetpack", "Jetpack"}, {"SkipGo", "SkipGo"},
    {"Surrender", "Surrender"}, {"SelectGrib", "ChangeGrib"}, {"Redbull", "Redbull"},
    {"BubbleTrouble", "BubbleTrouble"},
}
