-- selftest: the level script of the unattended self-test ("/SELFTEST"): the standard rules with
-- short clocks for one turn a side, then a draw, so that the test goes through its levels quickly
-- and still loads each land, sets up the teams, plays computer turns and ends the match the
-- game's own way.

selftest_turns = 2

-- The scheme's clocks, cut short (a computer player needs seconds, not a minute); set before each
-- turn's clocks start.
function TurnStarted()
    SetData("HotSeatTime", 1000)
    SetData("TurnTime", 20000)
end

function TurnEnded()
    if lib_turns >= selftest_turns then
        lib_EndGame(-1)
    end
end

function Initialise()
    lib_StartStandardGame()
end
