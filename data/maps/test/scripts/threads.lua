-- The configuration script of maps/test/threads.qew, run on the map-loading task while the level
-- loads. On the first load it asks for the level again, and pushes and pops a state; every load
-- adds debug texts and plays sounds.
threads_level_loads = (threads_level_loads or 0) + 1
debugtext:Add("threads level: load", threads_level_loads)
debugtext:AddGlobal(-1, "threads level")
loader:LoadSound("sounds/effects/shot.wav")
threads_level_shot = sound:Play2D("sounds/effects/shot.wav", 100)
threads_bell:FadeIn(0.1)
if threads_level_loads == 1 then
    gsm:ChangeState("LoadMap")
    gsm:PushState("Boot")
    gsm:PopState()
end
