// SkinTarget: what a skin applies its accessories to (an actor's mixer, a dead body): the
// animable object whose first renderable is the body, and the binding of pinned accessories. The
// skin notes its random choices in it, for the log line that reports the application.
#pragma once

#include <cstdint>
#include <string>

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
    // Notes one choice ("Helmet cap.msh", "head head_b.msh"), comma-separated.
    void NoteChoice(const std::string& part, const std::string& choice)
    {
        chosen += (chosen.empty() ? "" : ", ") + part + " " + choice;
    }

    const char* age = nullptr;
    std::string chosen;

protected:
    ~SkinTarget() = default;
};

}  // namespace tvk
