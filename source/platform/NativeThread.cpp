/*
 * Starts pthreads with a chosen stack size and name, and answers questions about threads, stacks
 * and processors. Both start functions go through one helper, which copies the entry, context and
 * name into a heap block and passes it to the trampoline, the first code to run on the new thread.
 * Joining, polling for the end and setting the affinity share a mutex and the joined flag, because
 * a pthread_t must not be used once its thread has been joined.
 */
#include "platform/NativeThread.h"

#include <cstring>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tvk::platform {
namespace {

// The OS keeps 15 characters of a thread's name.
constexpr size_t kThreadNameCapacity = 16;
// Processor masks travel in a uint32_t, so processors from 32 up are neither reported nor
// selectable here.
constexpr uint32_t kMaskBits = 32;

// Handed from the creator to the new thread, which frees it.
struct StartBlock {
    ThreadEntry entry;
    void* context;
    char name[kThreadNameCapacity];
};

void* Trampoline(void* raw)
{
    // Takes over the block that the creator gave up, so it is freed on this thread.
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
    if (block->name[0] != '\0') pthread_setname_np(pthread_self(), block->name);
    const ThreadEntry entry = block->entry;
    void* const context = block->context;
    // Freed before the entry runs, so the block does not stay allocated for the thread's whole
    // life; entry and context were copied out for this reason.
    block.reset();
    return reinterpret_cast<void*>(static_cast<uintptr_t>(entry(context)));
}

size_t PageSize()
{
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

// Starts the thread with the attributes; on success *thread holds its id.
bool Start(pthread_t* thread, ThreadEntry entry, void* context, size_t stack_size, const char* name,
           bool detached)
{
    auto block = std::make_unique<StartBlock>();
    block->entry = entry;
    block->context = context;
    // An empty name tells the trampoline to leave the thread's name as it is.
    block->name[0] = '\0';
    if (name) {
        std::strncpy(block->name, name, kThreadNameCapacity - 1);
        block->name[kThreadNameCapacity - 1] = '\0';
    }

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = pthread_attr_setstacksize(&attr, EffectiveStackSize(stack_size)) == 0;
    if (ok && detached) ok = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
    if (ok) ok = pthread_create(thread, &attr, &Trampoline, block.get()) == 0;
    pthread_attr_destroy(&attr);
    // Only release is allowed here: the new thread may already have run and freed the block. When
    // any step failed, the unique_ptr still owns it and frees it on return.
    if (ok) block.release();  // the new thread owns it now
    return ok;
}

uint32_t LowMaskOf(const cpu_set_t& set)
{
    uint32_t mask = 0;
    for (uint32_t cpu = 0; cpu < kMaskBits; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
    return mask;
}

}  // namespace

size_t EffectiveStackSize(size_t requested)
{
    // With a factor of 1 and 4096-byte pages, a request of 100000 becomes 262144, and one of
    // 300000 is rounded up to 74 pages, 303104 bytes.
    size_t size = requested > kMinimumStackSize ? requested : kMinimumStackSize;
    size *= kSanitizerStackFactor;
    if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = PTHREAD_STACK_MIN;
    const size_t page = PageSize();
    return (size + page - 1) / page * page;
}

NativeThread::~NativeThread()
{
    Join();
}

bool NativeThread::HasEnded()
{
    std::lock_guard<std::mutex> lock(m_join_mutex);
    // pthread_tryjoin_np fails while the thread still runs; when it succeeds it has joined the
    // thread, so the flag must be set at once to keep Join from joining again.
    if (!m_joined && pthread_tryjoin_np(m_thread, nullptr) == 0) m_joined = true;
    return m_joined;
}

void NativeThread::Join()
{
    std::lock_guard<std::mutex> lock(m_join_mutex);
    if (m_joined) return;
    pthread_join(m_thread, nullptr);
    m_joined = true;
}

bool NativeThread::SetAffinityMask(uint32_t mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (uint32_t cpu = 0; cpu < kMaskBits; ++cpu)
        if (mask & (1u << cpu)) CPU_SET(cpu, &set);
    std::lock_guard<std::mutex> lock(m_join_mutex);
    // The flag is read under the lock, so no other caller can join the thread between the test and
    // the call.
    return !m_joined && pthread_setaffinity_np(m_thread, sizeof(set), &set) == 0;
}

std::unique_ptr<NativeThread> StartThread(ThreadEntry entry, void* context, size_t stack_size,
                                          const char* name)
{
    // The constructor is private and open to this friend only, which rules out std::make_unique.
    std::unique_ptr<NativeThread> thread(new NativeThread());
    if (!Start(&thread->m_thread, entry, context, stack_size, name, false)) return nullptr;
    return thread;
}

bool StartDetachedThread(ThreadEntry entry, void* context, size_t stack_size, const char* name)
{
    pthread_t thread;
    return Start(&thread, entry, context, stack_size, name, true);
}

void YieldThread()
{
    sched_yield();
}

uint32_t CurrentThreadId()
{
    // Cached per thread, so the system call is made once in each thread that asks.
    thread_local const uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

uintptr_t CurrentThreadHandle()
{
    return static_cast<uintptr_t>(pthread_self());
}

size_t StackRemaining()
{
    // The lowest address of this thread's stack, asked once per thread (0: unknown).
    static thread_local uintptr_t s_stack_low = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return uintptr_t(0);
        void* low = nullptr;
        size_t size = 0;
        const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
        pthread_attr_destroy(&attributes);
        return known ? reinterpret_cast<uintptr_t>(low) : uintptr_t(0);
    }();
    // Stacks grow downwards, so the distance from this frame to the lowest address is what
    // remains.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (s_stack_low == 0 || here < s_stack_low) return SIZE_MAX;
    return here - s_stack_low;
}

uint32_t ProcessAffinityMask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
    return LowMaskOf(set);
}

uint32_t SystemAffinityMask()
{
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    if (configured <= 0) return 0;
    // Shifting a 32-bit value by 32 is undefined, so the full mask is given directly; 8 processors
    // take the line below and give 0xFF.
    if (configured >= static_cast<long>(kMaskBits)) return 0xFFFFFFFFu;
    return (1u << configured) - 1;
}

}  // namespace tvk::platform
