// FakeItemSpawner.h: the placed object that builds hunter-sense decoys (`FakeItemSpawner`, object
// type 112, script class "FakeItemSpawner").
//
// On its third step after construction or a reset it copies the meshes of the objects the title
// highlights in hunter sense (never an animal's) into "Fakes Count" animated decoys it owns, and
// hands the title their list. Every step it keeps them floating in a band in front of the local
// player's camera: a decoy that leaves the band sideways, runs too far ahead or behind, or falls
// behind the camera comes back at the band's far side. The spawner draws nothing itself and its
// decoys are not saved.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "objects/GeometricObject.h"

class asAnimationMixer;

class FakeItemSpawner : public GeometricObject {
public:
    using DecoyList = SimpleListDynamic<asAnimationMixer*, 4, 0>;

    static constexpr int32_t kDefaultFakesCount = 20;
    // The frame counter reads this on the step that builds and first places the decoys.
    static constexpr int8_t kBuildFrame = 2;
    static constexpr int8_t kLastFrame = 3;
    // The band without the title's rules (half-width, depth), and its depth with them.
    static constexpr float kPlainHalfWidth = 5.0f;
    static constexpr float kPlainDepth = 20.0f;
    static constexpr float kRulesDepth = 7.0f;
    static constexpr float kRulesWidthFactor = 1.1f * 7.0f;
    // How far past the band a decoy may drift before it is brought back.
    static constexpr float kSlack = 1.1f;
    static constexpr float kBehindTolerance = 0.2f;
    static constexpr float kSegmentReach = 100.0f;
    static constexpr float kFrontStep = 0.1f;
    static constexpr float kLowest = -2.0f;
    static constexpr float kHeightRange = 3.0f;
    static constexpr float kWorldExtent = 1.0e7f;

    FakeItemSpawner();
    ~FakeItemSpawner() override;

    static BaseObject* createNew();

    const char* getObjTypeName() override { return "FakeItemSpawner"; }
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;
    bool IsAlwaysVisible() override { return true; }

    int32_t getFakesCount() const { return m_fakes_count; }
    void setFakesCount(const int32_t& count) { m_fakes_count = count; }
    const DecoyList& GetDecoys() const { return m_decoys; }
    int8_t GetFrameCounter() const { return m_frame; }

    // Declares the script class "FakeItemSpawner" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    // The band in front of the camera at P looking along the level direction D.
    struct Band {
        VECTOR3 position;
        VECTOR3 direction;
        float half_width;
        float depth;
    };

    void BuildDecoys();
    // Appends a decoy of the object's first renderable's mesh; false when it has none.
    bool AddDecoy(ClipObject* object);
    void DeleteDecoys();
    // The band of the local player's camera; false without a camera or a level direction.
    bool FindBand(Band& band) const;
    void PlaceDecoy(asAnimationMixer& decoy, const Band& band, float dt) const;

    int32_t m_fakes_count = kDefaultFakesCount;
    int8_t m_frame = 0;
    DecoyList m_decoys;
};
