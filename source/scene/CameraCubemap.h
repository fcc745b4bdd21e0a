// CameraCubemap.h: a cube map taken from a camera of a world (`tvk::CameraCubemapScene`, the scene
// render/ScreenShots.h's MakeCubemapFile renders): the camera's field of view and axes are what
// each face turns, and the world's render draws each face.
#pragma once

#include "render/ScreenShots.h"

class Camera;
class World;

namespace tvk {

class CameraCubemapScene final : public CubemapScene {
public:
    CameraCubemapScene(World& world, Camera& camera) : m_world(world), m_camera(camera) {}
    void GetCamera(float& fov, VECTOR3& front, VECTOR3& up, VECTOR3& right) override;
    // The axes are written into the camera's matrix, which is marked changed.
    void SetCamera(float fov, const VECTOR3& front, const VECTOR3& up, const VECTOR3& right) override;
    void Render() override;

private:
    World& m_world;
    Camera& m_camera;
};

}  // namespace tvk
