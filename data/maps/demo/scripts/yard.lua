-- The configuration script of maps/demo/yard.qew, run when the level initialises.
yard_level_config = "loaded"
