-- The level configuration script of maps/test/mounted_gun.qew, run on the map-loading task: the
-- guns' bullets and muzzle flash are read here, as files cannot be opened once the game runs (the
-- guns' own scripts then find the loaded bullet template by its name).
gun_burst:LoadBulletScript("models\\weapons\\bullets\\rifle.xml")
loader:LoadParticle("particles\\weapons\\muzzle_rifle")
mounted_gun_level_config = "loaded"
