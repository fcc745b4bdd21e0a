/*
 * Passes a cube map's view requests straight to the camera and its draw requests to the world,
 * keeping no state beyond the two references.
 */
#include "scene/CameraCubemap.h"

#include "scene/Camera.h"
#include "world/World.h"

namespace tvk {

void CameraCubemapScene::GetCamera(float& fov, VECTOR3& front, VECTOR3& up, VECTOR3& right)
{
    fov = m_camera.GetFov();
    front = m_camera.GetDirection();
    up = m_camera.GetUpVector();
    right = m_camera.GetRightVector();
}

void CameraCubemapScene::SetCamera(float fov, const VECTOR3& front, const VECTOR3& up, const VECTOR3& right)
{
    m_camera.SetFov(fov);
    m_camera.SetDirection(front);
    m_camera.SetUpVector(up);
    m_camera.SetRightVector(right);
    // The axis setters leave the camera's cache alone; this mark makes the next query rebuild it.
    m_camera.MarkChanged();
}

void CameraCubemapScene::Render() { m_world.Render(); }

}  // namespace tvk
