-- The configuration script of maps/demo/woods.qew, run when the level initialises.
woods_level_config = "loaded"

-- The woods' materials and meshes, loaded before play so that nothing is read from disk mid-level.
loader:LoadMaterial("materials\\demo\\ground.mtl")
loader:LoadMaterial("materials\\demo\\bark.mtl")
loader:LoadMaterial("materials\\demo\\foliage.mtl")
loader:LoadMaterial("materials\\demo\\rock.mtl")
loader:LoadMesh("Models\\demo\\woods_ground.msh")
loader:LoadMesh("Models\\demo\\pine.msh")
loader:LoadMesh("Models\\demo\\rock.msh")

-- The animals' meshes and the clips they graze, walk, run and bite with (the templates name them;
-- loading them here keeps the first frames from waiting for them, and a clip that came in the
-- middle of play would start the animals' runs at a moment that depends on the machine).
loader:LoadMesh("Models\\animals\\deer\\deer.msh")
loader:LoadMesh("Models\\animals\\wolf\\wolf.msh")
loader:LoadAnimation("anim\\animals\\deer\\idle.ani")
loader:LoadAnimation("anim\\animals\\deer\\graze.ani")
loader:LoadAnimation("anim\\animals\\deer\\walk.ani")
loader:LoadAnimation("anim\\animals\\deer\\run.ani")
loader:LoadAnimation("anim\\animals\\deer\\walk_left_tilt.ani")
loader:LoadAnimation("anim\\animals\\deer\\walk_right_tilt.ani")
loader:LoadAnimation("anim\\animals\\deer\\run_left_tilt.ani")
loader:LoadAnimation("anim\\animals\\deer\\run_right_tilt.ani")
loader:LoadAnimation("anim\\animals\\wolf\\idle.ani")
loader:LoadAnimation("anim\\animals\\wolf\\walk.ani")
loader:LoadAnimation("anim\\animals\\wolf\\run.ani")
loader:LoadAnimation("anim\\animals\\wolf\\bite.ani")
loader:LoadAnimation("anim\\animals\\wolf\\walk_left_tilt.ani")
loader:LoadAnimation("anim\\animals\\wolf\\walk_right_tilt.ani")
loader:LoadAnimation("anim\\animals\\wolf\\run_left_tilt.ani")
loader:LoadAnimation("anim\\animals\\wolf\\run_right_tilt.ani")
