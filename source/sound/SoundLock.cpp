/*
 * Hands every caller the same recursive mutex, built on first use.
 */
#include "sound/SoundLock.h"

namespace tvk {

std::recursive_mutex& SoundLock()
{
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace tvk
