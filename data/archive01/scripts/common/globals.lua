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
