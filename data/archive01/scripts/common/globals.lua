-- The shared script definitions of the demo data, loaded once at start-up into the global table
-- every level script sees.

Talvek = Talvek or {}

-- The difficulty levels, as the game parameters number them.
Talvek.Difficulty = { Easy = 0, Normal = 1, Hard = 2 }

-- Clamps a number into [low, high].
function Talvek.Clamp(value, low, high)
    if value < low then return low end
    if value > high then return high end
    return value
end

-- True the first time a level script's main function asks, false ever after in this level. A
-- checkpoint holds what the main functions did at the level's start (the timers they started, the
-- bots they switched or turned off, the objectives) and a restored level runs them again, so each
-- does its start only when this answers true; the answer is kept in a map variable, which the
-- checkpoint saves.
function FirstStart(script)
    local key = "started_" .. script
    if state.M[key] then return false end
    state.M[key] = true
    return true
end
