// ScriptTestClasses.h: small bound classes and a Lua state for testing the script binding.
//
// The classes form a chain like the engine's level objects (TestLeaf -> TestMiddle -> TestBase,
// polymorphic and script-tracked), plus an unrelated class, a class whose properties all lack
// getters, an unbound class derived from the chain, and a published "world" object that makes
// and deletes objects, so that scripts can hold objects that die under them. Tests, the fuzz
// target and the benchmark share them.
#pragma once

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "foundation/math/Vector.h"
#include "script/ScriptBinding.h"
#include "script/ScriptHandle.h"

namespace tvk::test {

class TestBase : public ScriptTracked {
public:
    virtual ~TestBase() = default;

    // obj:Method(int, number, string): records its arguments.
    void luaMethod(luaParams& params);
    // obj:Name(): the word of the class the member was found in ("base", "middle", "leaf"); not
    // virtual, so each class's declaration shows which one answered.
    void luaName(luaParams& params);
    // obj:Echo(...): returns its arguments' count and the first argument as text.
    void luaEcho(luaParams& params);
    // obj:Range(n): the numbers 1 to n as n results.
    void luaRange(luaParams& params);
    // obj:Twice(): reports two results but pushes only one.
    void luaTwice(luaParams& params);
    // obj:Same(other): true when `other` is this object (as TestBase).
    void luaSame(luaParams& params);

    void luaGetValue(luaParams& params) const;
    void luaSetValue(luaParams& params);
    void luaGetReadOnly(luaParams& params) const;
    void luaSetWriteOnly(luaParams& params);
    // obj.position: a VECTOR3 that views the object's own position (dies with the object).
    void luaGetPosition(luaParams& params);

    int32_t value = 0;
    int32_t lastInt = 0;
    float lastFloat = 0.0f;
    std::string lastString;
    int32_t writeOnly = 0;
    int32_t methodCalls = 0;
    VECTOR3 position{1.0f, 2.0f, 3.0f};

    static int32_t s_base_constant;  // TB_CONSTANT
};

class TestMiddle : public TestBase {
public:
    void luaName(luaParams& params);
    void luaMiddleOnly(luaParams& params);
};

class TestLeaf : public TestMiddle {
public:
    void luaName(luaParams& params);
    static int32_t s_leaf_constant;  // LEAF_CONSTANT
};

// Derived from a bound class but without a binding of its own.
class TestUnbound : public TestMiddle {};

// A bound class whose bound parent is not its first base: its TestMiddle part starts at an offset,
// so every conversion must go through the C++ types.
struct TestPadding {
    virtual ~TestPadding() = default;
    int64_t padding[3] = {1, 2, 3};
};
class TestMixed : public TestPadding, public TestMiddle {
public:
    void luaPadding(luaParams& params);
};

class TestOther : public ScriptTracked {
public:
    virtual ~TestOther() = default;
    void luaPoke(luaParams& params);
    int32_t pokes = 0;
};

// Every property lacks a getter.
class TestWriteOnly {
public:
    void luaSetSecret(luaParams& params);
    int32_t secret = 0;
};

// The published object "testworld": makes objects (owned by the world) and deletes them.
class TestWorld {
public:
    // More objects than a test needs; beyond it Make raises an error (bounds fuzzed scripts).
    static constexpr size_t kMaxObjects = 4096;

    // testworld:Make(kind): a new "leaf", "middle", "mixed", "base", "other" or "unbound" (pushed
    // as TestMiddle); any other kind makes a "base".
    void luaMake(luaParams& params);
    // testworld:Destroy(object): deletes a TestBase or TestOther made by the world.
    void luaDestroy(luaParams& params);
    void luaCount(luaParams& params);

    TestLeaf* MakeLeaf();
    void Destroy(const void* object);
    size_t Count() const { return m_bases.size() + m_others.size(); }

private:
    std::vector<std::unique_ptr<TestBase>> m_bases;
    std::vector<std::unique_ptr<TestOther>> m_others;
};

// Declares the test classes unless they are declared (after a registration reset, again).
void DeclareScriptTestClasses();

// Opens the libraries the engine gives scripts that tests need: base, table, string and math.
void OpenScriptTestLibraries(lua_State* L);

// A fresh Lua state with base, table, string and math, every declared class (engine and test
// classes) built in it, and `world` published as "testworld".
class ScriptTestState {
public:
    ScriptTestState();
    ~ScriptTestState();
    ScriptTestState(const ScriptTestState&) = delete;
    ScriptTestState& operator=(const ScriptTestState&) = delete;

    struct Result {
        bool ok;
        std::string text;  // results joined by ", " through tostring, or the error message
    };
    // Runs the chunk in protected mode; the stack is empty afterwards.
    Result Run(const char* code);

    lua_State* L() const { return m_state; }
    TestWorld world;

private:
    lua_State* m_state;
};

}  // namespace tvk::test
