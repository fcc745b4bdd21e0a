-- The level configuration script of maps/test/objects.qew, run when the level initialises.
objects_level_config = "loaded"
