// SkinFixture: a small skin in a test's data root (a body with a "head" block, two heads, a
// uniform slot with three variants, a "Helmet" part of helmet, cap and "Empty", a pinned "Pack"),
// the managers that load its meshes and materials, a target that records what a skin binds, and a
// clean skin cache on both ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actors/ActorSkin.h"
#include "actors/ActorSkinTarget.h"
#include "support/MeshFixture.h"

namespace tvk::test {

inline constexpr const char* kTestSkin = "models\\actors\\skins\\tester.def";

// A skin's target without a mixer: the body is a renderable of the test's own, binds are recorded.
class RecordingSkinTarget final : public SkinTarget {
public:
    asAbstractAnimableObject* GetAnimable() override { return nullptr; }
    void Bind(MeshFile* mesh, uint32_t pin) override { binds.emplace_back(mesh, pin); }
    RenderableObject* GetBody() override { return body; }

    RenderableObject* body = nullptr;
    std::vector<std::pair<MeshFile*, uint32_t>> binds;
};

// Empties the skin cache and the replacement table when made and when it goes.
class SkinCacheScope {
public:
    SkinCacheScope() { ActorSkin::DestroyAll(); }
    ~SkinCacheScope() { ActorSkin::DestroyAll(); }
    SkinCacheScope(const SkinCacheScope&) = delete;
    SkinCacheScope& operator=(const SkinCacheScope&) = delete;
};

class SkinFixture {
public:
    SkinFixture();

    // Writes a text file into the data root.
    void Write(const std::string& relative, const std::string& text);
    // Writes the test skin's files (skin, body, accessories, meshes, materials); `skin_extra` is
    // appended to the skin file and `body_extra` to the body file.
    void WriteTestSkin(const std::string& skin_extra = "", const std::string& body_extra = "");
    // A mesh of quads named by `blocks`, each with the material `material`.
    void WriteMesh(const std::string& relative, const std::vector<std::string>& blocks, const std::string& material);
    // The skin loaded and its resources arrived; null when it cannot be read.
    ActorSkin* LoadedSkin(const char* path);

    MeshFixture meshes;
    SkinCacheScope skins;
};

}  // namespace tvk::test
