-- stdvs: the standard level script: teams play in turn until one side is left standing. The
-- rules are stdlib's; this script only starts them.

function Initialise()
    lib_StartStandardGame()
end
