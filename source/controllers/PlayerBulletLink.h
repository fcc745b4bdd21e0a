// PlayerBulletLink.h: what the player's bullet camera asks of a bullet in flight. Bullets belong
// to the weapons folder above; the weapons side installs the link, which answers for a world object
// that is one of its bullets.
//
// The camera finds its bullet by object id each frame and asks through here, so it never holds a
// bullet that went back to its pool or was deleted. With no link installed no object is a bullet
// and the camera never starts. `Install(nullptr)` removes the link; the installer keeps it alive.
// Main thread.
#pragma once

#include <cstdint>

class BaseObject;

namespace tvk {

struct PlayerBulletInfo {
    // The bullet's own permission for the bullet camera.
    bool camera_allowed = false;
    // Still flying (a bullet playing out its effects after the hit is not).
    bool alive = false;
    bool ballistic = false;
    float speed = 0.0f;
    float effective_range = 0.0f;
    // How far a ballistic bullet carries from the first-person view.
    float ballistic_distance = 0.0f;
    float travelled = 0.0f;
    // The animation category of the camera moves its template names; null for the default.
    const char* camera_category = nullptr;
    // 0 projectile, 1 explosive, 2 rocket (an animal hit by an explosive one is thrown).
    uint32_t bullet_type = 0;
};

class PlayerBulletLink {
public:
    virtual ~PlayerBulletLink() = default;

    // False (`out` untouched) when the object is not a bullet.
    virtual bool Describe(BaseObject& /*object*/, PlayerBulletInfo& /*out*/) { return false; }
    // The bullet flies for the camera (faster and lighter, as it hits as hard) and its own animated
    // mesh is drawn for the camera's field of view.
    virtual void StartBulletCamera(BaseObject& /*bullet*/, float /*fov*/) {}

    static void Install(PlayerBulletLink* link) { s_installed = link; }
    static PlayerBulletLink& Get()
    {
        static PlayerBulletLink neutral;
        return s_installed ? *s_installed : neutral;
    }
    static PlayerBulletLink* Installed() { return s_installed; }

private:
    inline static PlayerBulletLink* s_installed = nullptr;
};

}  // namespace tvk
