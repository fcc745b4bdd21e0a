-- The configuration script of maps/demo/yard.qew, run when the level initialises.
yard_level_config = "loaded"

-- The yard's materials, loaded before play so that nothing is read from disk mid-level.
loader:LoadMaterial("materials\\demo\\ground.mtl")
loader:LoadMaterial("materials\\demo\\crate.mtl")
loader:LoadMaterial("materials\\demo\\orb.mtl")
loader:LoadMaterial("materials\\demo\\figure.mtl")
loader:LoadMaterial("materials\\demo\\fence.mtl")
