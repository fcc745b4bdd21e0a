// wsModeCreator.h: making weapon modes by name.
//
// Each concrete mode class has one creator (`class_wsMode<Name>`) that makes new instances and
// holds a sample instance through which its mode name is read. Creators join one ordered list
// that starts with the engine's own table (WeaponModeCreators.cpp, so the order is the table's);
// a weapon
// definition's mode element finds its creator by the mode name, without regard to case. A name
// that no creator knows makes nothing. `ResetList` empties the list (tests).
#pragma once

#include <memory>
#include <span>

class wsModeBase;

class wsModeCreator {
public:
    virtual ~wsModeCreator() = default;
    // A new instance of the creator's class, made with its default constructor.
    virtual std::unique_ptr<wsModeBase> Create() = 0;
    // The sample instance whose `GetModeName` names the class.
    virtual wsModeBase& GetSample() = 0;

    // Appends the creator (not owned; it outlives its registration); a creator is listed once.
    static void Register(wsModeCreator* creator);
    static void Unregister(wsModeCreator* creator);
    static void ResetList();
    // Appends the engine's own mode classes in their order (the list starts with them; tests that
    // emptied it bring them back).
    static void RegisterDefaults();
    // A new mode from the first creator whose mode name equals `name` without regard to case;
    // null when none does.
    static std::unique_ptr<wsModeBase> CreateByName(const char* name);
};

namespace tvk {
// The engine's mode classes in registration order (WeaponModeCreators.cpp).
std::span<wsModeCreator* const> GetDefaultModeCreators();
// The creators of the modes every weapon is made with, in the weapon's list order. They are made
// straight from these, not looked up by name, so a weapon has them whatever the list holds.
std::span<wsModeCreator* const> GetWeaponDefaultModeCreators();
}  // namespace tvk

// The creator of one mode class T (default-constructible, derived from wsModeBase).
template <class T>
class wsModeCreatorOf final : public wsModeCreator {
public:
    std::unique_ptr<wsModeBase> Create() override { return std::make_unique<T>(); }
    wsModeBase& GetSample() override { return m_sample; }

private:
    T m_sample;
};
