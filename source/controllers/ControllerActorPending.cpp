// Interim answers of the operations of csControllerActor whose own files (aiming and weapon
// actions, special clips, the save block) come next: each answers as a controller that cannot do
// it yet, and leaves this file when its real body lands.
#include "actors/BaseActor.h"
#include "controllers/ControllerActor.h"

BaseObject* csControllerActor::GetWeapon() { return nullptr; }
bool csControllerActor::CanShoot() { return false; }
bool csControllerActor::Shoot(float, bool, CollidableObject*, int32_t, VECTOR3*, VECTOR3*) { return false; }
void csControllerActor::UpdateLockAimPos(float)
{
    m_lock_aim_position = m_position + VECTOR3(0.0f, m_size.y * 0.5f, 0.0f);
}
void csControllerActor::AdvanceCloseCombat() {}
int32_t csControllerActor::LoadSpecialAnim(const char*) { return -1; }
bool csControllerActor::DestroySpecialAnim(const char*) { return false; }
bool csControllerActor::LoadTemporarySpecialAnim(const char*) { return false; }
bool csControllerActor::DestroyTemporarySpecialAnim(const char*) { return false; }
int32_t csControllerActor::GetSpecialAnimIndex(const char*) { return -1; }
int32_t csControllerActor::GetSpecialIndex(const char*) { return -1; }
bool csControllerActor::PlaySpecialAnim(int32_t, int32_t, bool) { return false; }
bool csControllerActor::PlaySpecialAnimEx(int32_t, int32_t, bool, float, float, float) { return false; }
bool csControllerActor::IsPlayingSpecial() { return false; }
bool csControllerActor::SaveState(scStream& stream) { return csBaseController::SaveState(stream); }
bool csControllerActor::LoadState(scStream& stream) { return csBaseController::LoadState(stream); }
