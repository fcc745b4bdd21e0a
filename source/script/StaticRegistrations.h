// StaticRegistrations.h: the engine's registration table and its lifetime.
//
// Script classes and script tables are declared in one explicit, ordered table (C++ gives no
// order to static initialisers across files): every Lua state builds the classes in this order,
// and the class-name keyword list reports them in it. The table runs once when the library is
// loaded (and again after a reset); at unload, or on `ResetStaticRegistrations`, everything it
// declared is destroyed in reverse order.
//
// Main thread only (or before it exists).
#pragma once

#include <span>

struct lua_State;

namespace tvk {

struct StaticRegistration {
    const char* name;     // the script class or table the entry declares
    void (*declare)();    // declares it: descriptor, members and register callback
};

// The table, in declaration order. Defined by the engine core (core/StaticRegistrationTable.cpp),
// which stands above every subsystem whose classes it declares.
std::span<const StaticRegistration> GetStaticRegistrations();

// Runs the table unless it has run since the last reset.
void RunStaticRegistrations();
bool StaticRegistrationsDone();

// Destroys what the declarations built, newest first: descriptors (including classes declared
// outside the table, such as tests' own), the register list, the keyword lists and the type
// registry. No Lua state built before may be used afterwards.
void ResetStaticRegistrations();

// Runs the table if needed, then every register callback in list order on the state: afterwards
// every declared class is a global class table in it.
void RegisterScriptClasses(lua_State* L);

}  // namespace tvk
