// SkinTarget: what a skin applies its accessories to (an actor's mixer, a dead body): the
// animable object whose first renderable is the body, and the binding of pinned accessories.
#pragma once

#include <cstdint>

class MeshFile;
class RenderableObject;
class asAbstractAnimableObject;

namespace tvk {

class SkinTarget {
public:
    virtual asAbstractAnimableObject* GetAnimable() = 0;
    // Binds the mesh at the bone whose name has the CRC-32 `pin`.
    virtual void Bind(MeshFile* mesh, uint32_t pin) = 0;
    // The body: the first renderable of the animable object; null without one.
    virtual RenderableObject* GetBody();
    // The age name that chooses "Age" materials; null for none.
    const char* GetAge() const { return age; }

    const char* age = nullptr;

protected:
    ~SkinTarget() = default;
};

}  // namespace tvk
