// The camera animation of 3-D menus: a skeletal clip places a camera and the plane that the
// standard pages are drawn on; the GUI draws them through the camera (the renderer's GUI mode 3)
// and finds the pointer where its ray meets the plane.
#include <algorithm>
#include <cstring>

#include "anim/asAnimation.h"
#include "anim/asAnimationInstance.h"
#include "foundation/math/Intersect.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "gui/Gui.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiFovSeam.h"
#include "gui/GuiPage.h"
#include "scene/Camera.h"

namespace {

// The clip's nodes, by the CRC-32 of their names.
constexpr uint32_t kCameraNode = 0xFA629C8D;
constexpr uint32_t kPlaneNode = 0x098BF72F;
// Its position's y is the plane's height in world units.
constexpr uint32_t kPlaneSizeNode = 0x8622AC51;
constexpr float kCameraNear = 0.01f;
constexpr float kCameraFar = 100.0f;
constexpr float kCameraFov = 1.0471976f;  // pi / 3

// The node's transform at the instance's time (the identity without a track of it).
MATRIX4 NodeMatrix(const asAnimationInstance& clip, uint32_t node, VECTOR3* position_out = nullptr)
{
    VECTOR3 position(0.0f, 0.0f, 0.0f);
    QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
    clip.GetPositionAndRotation(node, position, rotation);
    if (position_out) *position_out = position;
    MATRIX4 m;
    mtMatrixFromAffineParts(m, position, rotation);
    return m;
}

}  // namespace

bool Gui::PlayCameraAnimation(const char* name, const char* page_name)
{
    if (!name) return false;
    GuiPage* owner = m_current ? m_current : GetPage("$globals");
    GuiAnimation* animation = owner ? owner->GetAnimation(name, true) : nullptr;
    if (!animation || animation->GetAnimation().isNull()) return false;
    GuiPage* video_page = page_name ? GetPage(page_name) : nullptr;
    GuiVideo* video = video_page ? video_page->GetVideo("video") : nullptr;
    if (m_camera_playing) {
        const char* playing = m_camera_animation->GetAnimation()->GetName();
        if (playing && std::strcmp(playing, name) == 0) return true;
        StopCameraAnimation();
    }
    m_camera_animation = std::make_unique<GuiAnimationInstance>();
    m_camera_animation->Initialize(animation, nullptr, video);
    m_camera_animation->Play();
    ComputeAnimatedCameraViewProjMatrix();
    m_camera_playing = true;
    return true;
}

void Gui::StopCameraAnimation()
{
    m_camera_animation.reset();
    m_camera_playing = false;
}

void Gui::UpdateCameraAnimation(float dt)
{
    if (!m_camera_playing) return;
    m_camera_animation->AdvanceTime(dt);
    ComputeAnimatedCameraViewProjMatrix();
    if (m_camera_animation->IsPlaying()) return;
    // The end event may start another camera animation: this one is gone first.
    GuiAnimation* animation = m_camera_animation->GetAnimation();
    StopCameraAnimation();
    animation->OnEventEOF();
}

void Gui::ComputeAnimatedCameraViewProjMatrix()
{
    const asAnimationInstance* clip = m_camera_animation ? m_camera_animation->GetAnimationInstance() : nullptr;
    if (!clip) return;
    VECTOR3 size(0.0f, 0.0f, 0.0f);
    NodeMatrix(*clip, kPlaneSizeNode, &size);
    const float width = float(std::max(m_physical_width, 1u));
    const float height = float(std::max(m_physical_height, 1u));
    // A physical screen point lands on a plane k_y high and as wide as the screen's shape asks,
    // centred on the plane node, y up and the page facing along the node's z.
    const float k_y = size.y;
    const float k = k_y * width / height;
    MATRIX4 centre, flip, scale, swap_yz = MATRIX4::IdentityMatrix, step;
    mtTranslate(centre, VECTOR3(-width / 2.0f, -height / 2.0f, 0.0f));
    mtScale(flip, VECTOR3(1.0f, -1.0f, 1.0f));
    mtScale(scale, VECTOR3(k / width, k_y / height, 1.0f));
    swap_yz.m[1][1] = 0.0f;
    swap_yz.m[1][2] = 1.0f;
    swap_yz.m[2][1] = 1.0f;
    swap_yz.m[2][2] = 0.0f;
    mtMultiply(centre, flip, step);
    mtMultiply(step, scale, step);
    mtMultiply(step, swap_yz, step);
    mtMultiply(step, NodeMatrix(*clip, kPlaneNode), m_plane_matrix);

    m_camera_matrix = NodeMatrix(*clip, kCameraNode);
    Camera& camera = PlaceCamera();
    mtMultiply(m_plane_matrix, camera.GetViewMatrix(), m_page_view_matrix);
    m_projection_matrix = camera.GetProjMatrix();
}

Camera& Gui::PlaceCamera()
{
    if (!m_camera) m_camera = std::make_unique<Camera>();
    m_camera->SetCurrentMatrix(m_camera_matrix);
    m_camera->SetZNear(kCameraNear);
    m_camera->SetZFar(kCameraFar);
    tvk::GuiFovSeam::Get().AddFOVOneFrame(0, kCameraFov);
    return *m_camera;
}

void Gui::ComputeTransformedMousePosition()
{
    if (!m_camera_playing) {
        m_transformed_mouse_x = m_virtual_mouse_x;
        m_transformed_mouse_y = m_virtual_mouse_y;
        return;
    }
    // The ray from the camera through the pointer's point on the near plane.
    Camera& camera = PlaceCamera();
    VECTOR3 corner, across, up;
    camera.GetScreenVectors(corner, across, up);
    const VECTOR3 on_near = corner + across * (m_virtual_mouse_x / m_virtual_width) +
                            up * (1.0f - m_virtual_mouse_y / kVirtualHeight);
    const VECTOR3 origin = camera.GetPosition();
    const VECTOR3 direction = on_near - origin;
    // The page plane: its top-left corner and the directions of the screen's x and y.
    VECTOR3 plane_origin, axis_u, axis_v;
    mtTransform(m_plane_matrix, VECTOR3(0.0f, 0.0f, 0.0f), plane_origin);
    mtTransform3(m_plane_matrix, VECTOR3(float(m_physical_width), 0.0f, 0.0f), axis_u);
    mtTransform3(m_plane_matrix, VECTOR3(0.0f, float(m_physical_height), 0.0f), axis_v);
    const float length_u = mtLength(axis_u), length_v = mtLength(axis_v);
    VECTOR3 hit;
    float t = 0.0f;
    // A plane without area (a size node of 0) is met nowhere.
    if (!(length_u > 0.0f) || !(length_v > 0.0f)) {
        m_transformed_mouse_x = m_transformed_mouse_y = 0.0f;
        return;
    }
    const VECTOR3 u = axis_u * (1.0f / length_u), v = axis_v * (1.0f / length_v);
    if (!mtPlaneIntersect(origin, direction, plane_origin, CrossProduct(u, v), hit, t)) {
        m_transformed_mouse_x = m_transformed_mouse_y = 0.0f;
        return;
    }
    const VECTOR3 offset = hit - plane_origin;
    m_transformed_mouse_x = std::clamp(mtDot(offset, u) / length_u * m_virtual_width, 0.0f, m_virtual_width);
    m_transformed_mouse_y = std::clamp(mtDot(offset, v) / length_v * kVirtualHeight, 0.0f, kVirtualHeight);
}
