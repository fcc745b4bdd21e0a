// asPinPosAnimableObject.h: pose owners whose pin bone "pine_pos" carries the pose through the
// world (`asPinPosAnimableObject`, component "PinPos", one clip; `asPinPosBlenderAnimableObject`,
// component "PinPosBlender", one such layer per clip blended by clip weight).
//
// When a clip is installed the layer measures how far and how much the pin bone moves and turns in
// one cycle; every completed cycle then advances the layer's root by that much (turned by the root
// reached so far), so a looping walk moves on instead of jumping back. Until the pin bone first
// leaves its start pose the reported root matrix is the one last set. A skeleton without "pine_pos"
// takes no clip: the blender then inserts nothing and frees the instance. Main thread.
#pragma once

#include "anim/asBaseAnimableObject.h"
#include "foundation/SimpleList.h"

class asPinPosAnimableObject : public asBaseAnimableObject {
public:
    asPinPosAnimableObject() = default;
    // Destroys the clip.
    ~asPinPosAnimableObject() override;

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    bool SetRootMatrix(const MATRIX4& m) override;
    bool GetRootMatrix(MATRIX4& m) const override;
    asAnimationInstance* GetAnimation(int32_t) override { return m_clip; }
    int32_t GetAnimationCount() override { return m_clip ? 1 : 0; }
    asAbstractAnimableObject* GetComponent(const char* name) override;

    // Installs and measures the clip; false (the clip not taken) without a container or "pine_pos".
    bool SetAnimation(asAnimationInstance* clip);
    // Advances the clip and only the pin bone's chain of the pose.
    void UpdatePinOnly(float dt);
    void AdvancePinPos(float dt) { UpdatePinOnly(dt); }
    void GetPinRootPose(VECTOR3* position, QUAT* rotation) const;
    void GetPinPosMotion(VECTOR3* position, QUAT* rotation) const { GetPinRootPose(position, rotation); }
    const VECTOR3& GetCycleTranslation() const { return m_cycle_translation; }
    const QUAT& GetCycleRotation() const { return m_cycle_rotation; }

private:
    int32_t PinIndex() const;
    bool AdvancePin(float dt);
    void ComputeRelativePose();
    void NodeRelativePose(int32_t node);
    void ComputePinChainPose(int32_t node);

    asAnimationInstance* m_clip = nullptr;
    VECTOR3 m_root_position{0.0f, 0.0f, 0.0f};
    QUAT m_root_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    VECTOR3 m_pin_position{0.0f, 0.0f, 0.0f};
    QUAT m_pin_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    VECTOR3 m_cycle_translation{0.0f, 0.0f, 0.0f};
    QUAT m_cycle_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    VECTOR3 m_start_pin_position{0.0f, 0.0f, 0.0f};
    QUAT m_start_pin_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    MATRIX4 m_root_matrix = MATRIX4::IdentityMatrix;
    uint32_t m_pin_key = 0;
    bool m_holding_start_pose = false;
};

class asPinPosBlenderAnimableObject : public asBaseAnimableObject {
public:
    asPinPosBlenderAnimableObject() = default;
    ~asPinPosBlenderAnimableObject() override;

    void SetMeshContainer(MeshContainer* container) override;
    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    bool SetRootMatrix(const MATRIX4& m) override;
    bool GetRootMatrix(MATRIX4& m) const override;
    void InsertNewAnimation(asAnimationInstance* instance) override;
    void RemoveAnimation(int32_t index) override;
    void RemoveAllAnimations() override;
    int32_t GetAnimationCount() override { return m_layers.GetCount(); }
    asAnimationInstance* GetAnimation(int32_t index) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    void UpdatePinOnly(float dt);
    void AdvanceRootMotion(float dt) { UpdatePinOnly(dt); }

private:
    SimpleListDynamic<asPinPosAnimableObject*, 4, 0> m_layers;
};
