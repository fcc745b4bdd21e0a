// Singleton.h: the base of the engine's managers, `Singleton<T>`.
//
// A manager class T derives from `Singleton<T>`; constructing the manager registers it as THE
// instance and destroying it clears the registration, so `getInstance` is null before the manager
// exists and after it is gone. There is no lazy creation: the owner (usually the game core) creates
// and deletes each manager. `ResetInstance` forgets the registration without touching the object,
// for tests that must start from a clean state.
#pragma once

template <class T>
class Singleton {
public:
    static T* getInstance() { return static_cast<T*>(s_instance); }
    static T* getInstancePtr() { return static_cast<T*>(s_instance); }
    static void ResetInstance() { s_instance = nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() { s_instance = this; }
    // Clears the registration only while it still names this object: destroying a replaced
    // manager after its successor was created must not unregister the successor.
    ~Singleton()
    {
        if (s_instance == this) s_instance = nullptr;
    }

private:
    // The registered manager, kept as its base: the conversion to T happens when it is asked for,
    // once the manager is fully constructed (its address may differ from the base's when the
    // manager has a virtual table or other bases first).
    static inline Singleton* s_instance = nullptr;
};
