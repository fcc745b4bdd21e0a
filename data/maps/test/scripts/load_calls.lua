-- The configuration script of maps/test/load_calls.qew, run on the map-loading task while the main
-- thread draws the loading page: every call of the script globals that changes something.
local here = VECTOR3:new(0, 1, 4)
local up = VECTOR3:new(0, 1, 0)

-- The GUI's textures wait for the main thread.
gui:ForgetTexture("frame")
gui:LoadTexture("frame")
gui:LoadTexture("logo")
gui:ForgetTexture("logo")

-- The world being built.
world.TimeScale = 1
world:DamageInitiatedByPlayer(false)
world:ParticleDbg(false)
world:DebugLine(here, up, 0xFFFF0000, 0xFF00FF00, 1, 0)
world:DebugCross(here, 1, 0xFFFF0000, 0xFF00FF00, 1, 0)
world:DebugQCross(here, 1, 0xFFFF0000, 0xFF00FF00, 1, 0)
world:ActivateOverviewCamera(false)
world:TimerStart(60)
world:TimerStop()
world:SaveCheckpoint()
world:SaveHuntCheckpoint()
world:LevelPartEnd(1)
world:ShootingGalleryEnd()
world:LevelEnd()
world:OverwriteDeadBodyParams(1, 1, 1)
world:Explode(load_calls_crate, 1, 1)
world:Damage(load_calls_crate, 1, 1)
world:ExplodeWithDamage(load_calls_crate, 1, 1, 1)
world:Explosion(load_calls_crate, 1, 1, 1)

-- An emitter and a mesh of the world.
loader:LoadParticle("particles\\demo\\smoke_source")
local smoke = world:CreateParticle("particles\\demo\\smoke_source")
smoke:SetPositionAndDirection(here, up)
smoke.particle = "particles\\demo\\smoke_source"
smoke.Active = true
smoke.FirstPerson = false
smoke.Owner = load_calls_crate
smoke:Kill()
world:DestroyParticle(world:CreateParticle("particles\\demo\\smoke_source"))
local unregistered = world:CreateParticle("particles\\demo\\smoke_source")
unregistered:ForceUnregister()
load_calls_crate.Motion = 2
load_calls_crate:SetInteractive(true)
load_calls_crate:ApplyLinearImpulse(up)
load_calls_crate:ApplyPointImpulse(up, here)
load_calls_crate:SetAnimationSpeed(1, 0)
load_calls_crate:PlayAnimation("anim\\test\\wave.ani", 0, 1, false)

-- The renderer's filters.
renderer:SetDOFParam(1, 10, 0.5)
renderer:SetHDRParam(0.5, 2, 4, 8, 8, true)
renderer:SetHurtFilterParam(0.5, 0.5, 0)
renderer:SetTintFilterParam(0.5)
renderer:SetFadeFilterParam(1)
renderer:SetMotionFilterParam(0.5)
renderer:SetVisionFilterParam(0.5)
renderer:RemoveAllFilters()
renderer:AddDynamicLight()

-- The effect manager: its orders wait for the main thread; the time scale is the world's clock.
EffectManager:TimeSetTimeScale(1, 0)
EffectManager:SetScriptFov(1, 0.5)
EffectManager:ClearScriptFov(0.5)
EffectManager:SetScriptMotionBlur(0.5, 0.5)
EffectManager:SetScriptMotionBlur(0, 0.5)

-- Sounds, loads and debug texts.
loader:LoadSound("sounds/effects/shot.wav")
loader:LoadSoundAsync("sounds/effects/whoosh.wav")
loader:LoadTexture("gui\\textures\\logo.dds")
loader:LoadAnimation("anim\\test\\wave.ani")
loader:LoadMaterial("materials\\demo\\crate.mtl")
loader:LoadMesh("Models\\demo\\crate.msh")
local shot = sound:Play2D("sounds/effects/shot.wav", 100)
sound:StopSound(shot)
debugtext:Add("load calls", 1)
debugtext:AddGlobal(-1, "load calls")
gsm:PushState("Boot")
gsm:PopState()

-- Last, so that they show only when every call before them returned: a page and a message box
-- over it, which wait for the main thread.
world:ShowGuiPage(false, "loading2", "load calls")
world:ShowMessageBox(1007)
