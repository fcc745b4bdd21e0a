// The mood classes by type id, for the manager's pool. One line per class: a type that is not
// listed binds nothing.
#include "ai/behaviour/AIHLBehaviour.h"

AIHLBehaviour* CreateHLBehaviour(AI* owner, uint8_t type)
{
    (void)owner;
    switch (type) {
    default: return nullptr;
    }
}
