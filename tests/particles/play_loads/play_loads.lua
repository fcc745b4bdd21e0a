-- The configuration script of maps/play/play_loads.qew: the fire pit loads with the level.
loader:LoadParticle("particles\\demo\\fire_pit")
