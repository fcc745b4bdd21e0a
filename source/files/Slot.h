// Slot.h: the signal slots through which resource owners announce that they finished loading or
// unloading (`SlotBase`, `Slot`).
//
// A `SlotBase<Args...>` is anything that can be called with the signal's arguments; a
// `Slot<Owner, Args...>` binds one member function to one object. The signal side keeps borrowed
// `SlotBase*` pointers (an owner's update-slot list): a slot must stay alive, and stay at the same
// address, for as long as it is listed, so objects embed their slot as a member and remove it
// from every list before they go.
#pragma once

template <class... Args>
class SlotBase {
public:
    virtual ~SlotBase() = default;
    virtual void call(Args... args) = 0;
    void operator()(Args... args) { call(args...); }
};

template <class Owner, class... Args>
class Slot : public SlotBase<Args...> {
public:
    using Method = void (Owner::*)(Args...);

    Slot(Owner* owner, Method method) : m_method(method), m_owner(owner) {}
    // A copied owner binds a slot of its own; a copied slot would call the original.
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    void call(Args... args) override { (m_owner->*m_method)(args...); }

    Owner* getOwner() const { return m_owner; }

private:
    Method m_method;
    Owner* m_owner;
};
