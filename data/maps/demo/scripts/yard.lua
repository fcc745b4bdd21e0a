-- The configuration script of maps/demo/yard.qew, run when the level initialises.
yard_level_config = "loaded"

-- The yard's materials, loaded before play so that nothing is read from disk mid-level.
loader:LoadMaterial("materials\\demo\\ground.mtl")
loader:LoadMaterial("materials\\demo\\crate.mtl")
loader:LoadMaterial("materials\\demo\\orb.mtl")
loader:LoadMaterial("materials\\demo\\figure.mtl")
loader:LoadMaterial("materials\\demo\\fence.mtl")

-- The yard's meshes: the ground, the crate (with its level of detail), the orb on its pillar and
-- the skinned test figure (with its morph targets).
loader:LoadMesh("Models\\demo\\ground.msh")
loader:LoadMesh("Models\\demo\\crate.msh")
loader:LoadMesh("Models\\demo\\orb.msh")
loader:LoadMesh("Models\\demo\\figure.msh")

-- The test figure's clips: standing and waving (the clip the figure plays). Its nod is fetched by
-- the figure's own script once play begins (yard.lvl).
loader:LoadAnimation("anim\\test\\idle.ani")
loader:LoadAnimation("anim\\test\\wave.ani")

-- The yard's particles: the fire pit (flames with smoke and sparks) and the gate's smoke source.
loader:LoadParticle("particles\\demo\\fire_pit")
loader:LoadParticle("particles\\demo\\smoke_source")

-- ---- The shooting range (yard.lvl's "range_paper" and "range_plate") -----------------------------
-- The targets' meshes, their materials and the sparks their broken pieces trail.
loader:LoadMesh("Models\\targets\\rack.msh")
loader:LoadMesh("Models\\targets\\arm.msh")
loader:LoadMesh("Models\\targets\\paper.msh")
loader:LoadMesh("Models\\targets\\plate.msh")
loader:LoadMesh("Models\\targets\\plate_broken.msh")
loader:LoadMaterial("materials\\targets\\paper.mtl")
loader:LoadMaterial("materials\\targets\\plate.mtl")
loader:LoadParticle("particles\\demo\\sparks")

-- ---- The yard's pick-ups and its mounted gun ---------------------------------------------------
-- The mounted gun's bullets and muzzle flash are read here, on the map-loading task: files cannot
-- be opened once the game runs, and the gun's own script then finds the loaded bullet template by
-- its name.
range_mg:LoadBulletScript("models\\weapons\\bullets\\rifle.xml")
loader:LoadParticle("particles\\weapons\\muzzle_rifle")
