/*
 * Forwards to `m_section` and translates its answers: a refused `Leave` is Failure, a refused
 * `TryEnter` is NotAvailable, and `Lock` answers only Done.
 */
#include "foundation/SpinMutex.h"

SpinMutex::SpinMutex(bool initially_locked, int32_t spin_count) : m_section(spin_count)
{
    if (initially_locked) m_section.Enter();
}

SemaState SpinMutex::Lock()
{
    m_section.Enter();
    return SemaState::Done;
}

SemaState SpinMutex::Unlock()
{
    return m_section.Leave() ? SemaState::Done : SemaState::Failure;
}

SemaState SpinMutex::TryLock()
{
    return m_section.TryEnter() ? SemaState::Done : SemaState::NotAvailable;
}
