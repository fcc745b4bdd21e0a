// The world's particle calls: each goes to the installed seams, the first emitter made wins.
#include "world/World.h"
#include "world/WorldSeam.h"

namespace {

// Asks the installed seams in order and stops at the first non-null emitter, so one request never
// makes two. The result is null when every seam declines or none is installed.
template <class Make>
BaseObject* FirstMade(Make make)
{
    for (tvk::WorldSeam* seam : tvk::WorldSeam::Installed())
        if (BaseObject* emitter = make(*seam)) return emitter;
    return nullptr;
}

}  // namespace

BaseObject* World::CreateParticle(const char* name, bool active)
{
    return FirstMade([&](tvk::WorldSeam& seam) { return seam.CreateParticle(name, active); });
}

BaseObject* World::CreateParticleEngine(const char* name, const MATRIX4& matrix)
{
    return FirstMade([&](tvk::WorldSeam& seam) { return seam.CreateParticleEngine(name, matrix); });
}

BaseObject* World::StartEmitter(const VECTOR3& position, const VECTOR3& direction, const char* name)
{
    return FirstMade([&](tvk::WorldSeam& seam) { return seam.StartEmitter(position, direction, name); });
}

// There is no emitter to return here, so the switch goes through ForEach instead of stopping at
// one seam.
void World::ParticleDbg(bool on)
{
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.ParticleDbg(on); });
}
