// Emitter.h: the level object that plays one particle definition at its own placement (`Emitter`,
// object type 25, script class "Emitter").
//
// An emitter owns one emit zone for as long as it emits and feeds it every frame with its
// position, axes, light colour and depth settings; the particles themselves belong to the
// particle runtime. Besides the placed emitters there are three run-time populations:
//   - script emitters (`CreateParticle`), listed so that a checkpoint re-creates them;
//   - engine emitters (`CreateParticleEngine`), listed nowhere;
//   - dynamic emitters (`StartEmitter`), fire-and-forget: dropped from their list, inactive and
//     without a zone, as soon as their particle has run its course.
// A non-persistent emitter whose cells are all out of sight is killed (suspended) and starts
// again from the beginning when the visibility pass sees it.
//
// Main thread.
#pragma once

#include <string>
#include <vector>

#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Color.h"
#include "objects/ClipObject.h"
#include "particles/VisHelper.h"

class Particle;
class baseString;
class scStream;

class Emitter : public ClipObject {
public:
    // The data block of a definition whose per-emitter size is 0: activation registers and shows
    // a zone but nothing is emitted, advanced or destroyed.
    static inline char* const kNoData = reinterpret_cast<char*>(~uintptr_t(0));
    // Visibility states.
    static constexpr int32_t SEEN = 1, NOT_SEEN = 0, HIDDEN = -1;

    Emitter();
    ~Emitter() override;
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    static BaseObject* createNew();
    // Declares the script class "Emitter" (the engine's registration table runs it).
    static void DeclareScriptClass();

    // ---- BaseObject / ClipObject
    const char* getObjTypeName() override { return "Emitter"; }
    BaseObject* DynamicCast(uint32_t type) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::SaveState;
    using ClipObject::LoadState;
    void Activate() override;
    void Deactivate() override;
    void AdvanceTime(float step) override;
    void Initialize() override;
    void Reset() override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;
    void BindedObjectUnbindedCb() override;
    void BindedObjectMatrixChangedCb(MATRIX4& node_matrix) override;
    BOUNDING_VOLUME* GetBoundingVolume() override;
    void Visible(bool visible) override;
    void Visualize(int mode, VisList& list);

    // ---- Emission
    void Kill();
    void ForceUnregister();
    void Pause();
    void UnPause();
    void UpdatePos();
    void AfterAdvanceTime(float) { UpdatePos(); }
    void SetMatrix(const MATRIX4& matrix) { SetCurrentMatrix(matrix); }
    // The placement that turns (0, 0, 1) onto the direction, at the position.
    void SetPositionAndDirection(const VECTOR3* position, const VECTOR3* direction);
    // The definition loaded by this emitter was destroyed: load it again (nothing while every
    // definition goes).
    void DestroyNotification(Particle* gone);

    // ---- Properties
    void SetOwner(BaseObject* owner);
    BaseObject* GetOwner() const;
    int32_t GetOwnerID() const { return m_owner_id; }
    void SetActive(const bool& active);
    bool GetActive() const { return m_active; }
    bool IsActive() const { return m_active; }
    void SetFirstPerson(bool first_person);
    void setFirst_person(bool first_person) { m_first_person = first_person; }
    bool GetFirstPerson() const { return m_first_person; }
    bool getFirst_person() const { return m_first_person; }
    void SetUseRealTime(bool on);
    bool GetUseRealTime() const { return m_use_real_time; }
    // Normalises the name as a path and loads the definition; re-activates when active.
    void setParticle(const baseString& name);
    // The same without normalising; a null or empty name loads nothing.
    void Setparticle(const char* name);
    const char* Getparticle() const { return m_file_name.empty() ? nullptr : m_file_name.c_str(); }
    const char* GetFileName() const { return Getparticle(); }
    Particle* GetParticle() const { return m_particle; }
    // The colour of the lights round the emitter and the seconds until it is taken again.
    const COLOR& GetLightColour() const { return m_colour; }
    float GetLightColourTimer() const { return m_colour_timer; }
    void RestoreLightColour(const COLOR& colour, float timer)
    {
        m_colour = colour;
        m_colour_timer = timer;
    }
    void SetFovBias(float bias) { m_fov_bias = bias; }
    float GetFovBias() const { return m_fov_bias; }
    void setCutoff(float depth) { m_cutoff = depth; }
    float getCutoff() const { return m_cutoff; }
    void setPersistent(bool persistent) { m_persistent = persistent; }
    bool getPersistent() const { return m_persistent; }
    void SetHunterSenseType(uint32_t type) { m_hunter_sense = type; }
    uint32_t GetHunterSenseType() const { return m_hunter_sense; }
    bool IsSuspended() const { return m_suspended; }
    bool IsInitialised() const { return m_initialised; }
    int32_t GetZoneID() const { return m_zone; }
    int32_t GetVisibilityState() const { return m_visibility; }
    const char* GetDataBlock() const { return m_data; }
    const COLOR& GetColor() const { return m_colour; }

    // ---- The run-time populations
    static Emitter* CreateParticle(const char* name, bool active);
    static Emitter* CreateParticleEngine(const char* name, const MATRIX4& matrix);
    static Emitter* StartEmitter(const VECTOR3* position, const VECTOR3* direction, const char* name);
    // The placement `StartEmitter` gives: rows side, up, direction, position.
    static MATRIX4 StartMatrix(const VECTOR3& position, const VECTOR3& direction);
    // Drops the dynamic emitters whose particle has run its course (they stay in the world).
    static void AdvanceDynamicEmitters(float step);
    // Deactivates, removes from the world and destroys every dynamic and script emitter.
    static void ResetEmitters();
    static bool StaticSaveState(scStream& stream);
    static bool StaticLoadState(scStream& stream);
    static const std::vector<Emitter*>& GetScriptEmitters() { return s_script_emitters; }
    static const std::vector<Emitter*>& GetDynamicEmitters() { return s_dynamic_emitters; }
    // The names of every loaded definition, in definition-id order.
    static void FillCallbackParticleNames(const char**& names, int& count);

private:
    friend struct EmitterScript;

    void DeclareProperties();
    void InternalActivate();
    void InternalDeactivate();
    void InternalKill();
    void ComputeColor();
    void FreeData();
    void LoadDefinition(const char* name);
    void ChangeParticle(const char* name, bool normalise);
    // Emitter objects' own hook for the particle runtime: the owner a zone's particles ignore.
    static BaseObject* OwnerOf(Emitter* emitter);

    std::string m_file_name;
    Particle* m_particle = nullptr;
    char* m_data = nullptr;
    bool m_active = true;
    bool m_initial_active = false;
    bool m_initialised = false;
    bool m_persistent = false;
    bool m_first_person = false;
    bool m_suspended = false;
    bool m_use_real_time = false;
    int32_t m_zone = -1;
    float m_cutoff = 0.0f;
    float m_fov_bias = 0.0f;
    COLOR m_colour;
    float m_colour_timer = 0.0f;
    BOUNDING_VOLUME m_volume;
    int32_t m_owner_id = -1;
    int32_t m_visibility = SEEN;
    uint32_t m_hunter_sense = 0;

    static std::vector<Emitter*> s_script_emitters;
    static std::vector<Emitter*> s_dynamic_emitters;
};
