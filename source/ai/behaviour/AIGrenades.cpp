// The manager's door for thrown grenades: only a running AI follows them.
#include "ai/behaviour/AI.h"

void AI::AddGrenade(TransformObject* grenade, float fuseTime)
{
    if (!m_running || !grenade) return;
    m_grenades.Add(grenade, fuseTime);
}
