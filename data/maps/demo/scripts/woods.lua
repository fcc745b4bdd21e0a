-- The configuration script of maps/demo/woods.qew, run when the level initialises.
woods_level_config = "loaded"

-- The deer's scripts log their alert events ("OnNervous", "OnAlert") through this: the world time
-- and the alert the deer's bot has as it hears the event.
function LogAlertEvent(deer, event)
    local alert = deer.Bot and deer.Bot:GetAlert() or -1
    print(string.format("woods: %s %s at %.3f s, alert %.2f", deer.Name, event, world.TIME, alert))
end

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

-- The soldiers' voices (any soldier class of the enemy side): a calm call on patrol, a shout as
-- they attack, a cry when hit and one as they die. The same call is heard at most every 8 s.
ai:Load3DSound(ai.AIST_PATROL, "Any", "EnemyForce", "sounds\\ai\\patrol.xbw")
ai:Load3DSound(ai.AIST_ATTACK, "Any", "EnemyForce", "sounds\\ai\\attack.xbw")
ai:Load3DSound(ai.AIST_HIT, "Any", "EnemyForce", "sounds\\ai\\hit.xbw")
ai:Load3DSound(ai.AIST_DEAD, "Any", "EnemyForce", "sounds\\ai\\dead.xbw")
ai:SetMinTimeBetweenSounds(ai.AIST_PATROL, "Any", "EnemyForce", 8)

-- The soldiers' post: the soldier's mesh and the pistol they carry, and the guards' looks round
-- their patrol points (the spawner brings the soldiers in on the first frames).
loader:LoadMesh("Models\\actors\\soldier.msh")
loader:LoadMesh("Models\\Weapons\\pistol\\pistol.msh")
loader:LoadAnimation("anim\\actors\\idle.ani")
loader:LoadAnimation("anim\\actors\\salute.ani")
