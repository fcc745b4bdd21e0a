/*
 * Implements the bound test classes, their registration with the script binding, and a Lua state
 * that runs chunks against them. TestWorld owns the objects that scripts make, in one list for the
 * TestBase family and one for TestOther, and can delete them while scripts still refer to them.
 * ScriptTestState declares the classes, opens the libraries, builds the classes in its state and
 * publishes its world, in that order. Run then turns a chunk's results or error into text.
 */
#include "support/ScriptTestClasses.h"

#include <algorithm>
#include <cstring>

#include "script/ScriptVector3.h"
#include "script/StaticRegistrations.h"

namespace tvk::test {

int32_t TestBase::s_base_constant = 7;
int32_t TestLeaf::s_leaf_constant = 42;

void TestBase::luaMethod(luaParams& params)
{
    // The arguments are checked before anything is stored, so a rejected call leaves the recorded
    // values and the call count alone.
    if (!params.IsNumber(1) || !params.IsNumber(2) || !params.IsString(3))
        params.Error("TestBase:Method: Wrong Param! Expected (number, number, string)!");
    lastInt = params.GetInt(1);
    lastFloat = params.GetFloat(2);
    lastString = params.GetString(3);
    ++methodCalls;
}

void TestBase::luaName(luaParams& params) { params.PushString("base"); }

void TestBase::luaEcho(luaParams& params)
{
    params.PushInt(params.GetArgCount());
    params.PushString(params.GetString(1));
}

void TestBase::luaRange(luaParams& params)
{
    // Range(3) gives 1, 2, 3; zero or a negative number gives no results.
    for (int32_t i = 1; i <= params.GetInt(1); ++i) params.PushInt(i);
}

void TestBase::luaTwice(luaParams& params)
{
    params.PushInt(1);
    params.PushInt(2);
    // Popping straight from the Lua stack bypasses params, whose count of results still includes
    // the removed value.
    lua_pop(params.GetState(), 1);
}

// Both sides are compared as TestBase pointers, so the offset of that part inside a TestMixed
// makes no difference.
void TestBase::luaSame(luaParams& params) { params.PushBool(params.GetObject<TestBase>(1) == this); }

void TestBase::luaGetValue(luaParams& params) const { params.PushInt(value); }

void TestBase::luaSetValue(luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("TestBase.value: Wrong param! expected number!");
    value = params.GetInt(1);
}

void TestBase::luaGetReadOnly(luaParams& params) const { params.PushString("read only"); }
void TestBase::luaSetWriteOnly(luaParams& params) { writeOnly = params.GetInt(1); }
// Pushes the address of the member, not a copy, along with this object's handle, which ties the
// view to the object's life.
void TestBase::luaGetPosition(luaParams& params) { params.Push(&position, false, GetScriptHandle()); }

void TestMiddle::luaName(luaParams& params) { params.PushString("middle"); }
void TestMiddle::luaMiddleOnly(luaParams& params) { params.PushString("middle only"); }
void TestLeaf::luaName(luaParams& params) { params.PushString("leaf"); }

// The untouched padding sums to 1 + 2 + 3 = 6; a wrongly converted object pointer would read other
// memory.
void TestMixed::luaPadding(luaParams& params) { params.PushInt(int32_t(padding[0] + padding[1] + padding[2])); }

void TestOther::luaPoke(luaParams& params) { params.PushInt(++pokes); }

void TestWriteOnly::luaSetSecret(luaParams& params) { secret = params.GetInt(1); }

void TestWorld::luaMake(luaParams& params)
{
    const char* kind = params.GetString(1);
    // The strcmp calls below need a non-null string, so this relies on Error not returning.
    if (!kind) params.Error("TestWorld:Make: Wrong Param! Expected (string)!");
    if (Count() >= kMaxObjects) params.Error("TestWorld:Make: too many objects");
    // TestOther does not derive from TestBase, so it goes into its own list and leaves early.
    if (std::strcmp(kind, "other") == 0) {
        m_others.push_back(std::make_unique<TestOther>());
        params.Push(m_others.back().get());
        return;
    }
    if (std::strcmp(kind, "leaf") == 0) {
        params.Push(MakeLeaf());
    } else if (std::strcmp(kind, "middle") == 0) {
        m_bases.push_back(std::make_unique<TestMiddle>());
        params.Push(static_cast<TestMiddle*>(m_bases.back().get()));
    } else if (std::strcmp(kind, "mixed") == 0) {
        auto mixed = std::make_unique<TestMixed>();
        // The list keeps only a TestBase pointer, so the full type is saved here for Push before
        // ownership moves.
        TestMixed* raw = mixed.get();
        m_bases.push_back(std::move(mixed));
        params.Push(raw);
    } else if (std::strcmp(kind, "unbound") == 0) {
        m_bases.push_back(std::make_unique<TestUnbound>());
        // TestUnbound has no binding of its own, so it is pushed as its nearest bound parent.
        params.Push(static_cast<TestMiddle*>(m_bases.back().get()));
    } else {
        m_bases.push_back(std::make_unique<TestBase>());
        params.Push(m_bases.back().get());
    }
}

void TestWorld::luaDestroy(luaParams& params)
{
    // Stack index 2 is the first argument, because the world itself sits at index 1; params
    // numbers that same argument 1.
    luaBindBlock* block = luaBindToBlock(params.GetState(), 2);
    if (!block) params.Error("TestWorld:Destroy: Wrong Param! Expected (object)!");
    // The block's class decides which conversion to ask for; whatever is not exactly a TestOther
    // is treated as a TestBase.
    const void* object = block->cls == ScriptBinding<TestOther>::GetDescriptor()
                             ? static_cast<const void*>(params.GetObject<TestOther>(1))
                             : static_cast<const void*>(params.GetObject<TestBase>(1));
    Destroy(object);
}

void TestWorld::luaCount(luaParams& params) { params.PushInt(int32_t(Count())); }

TestLeaf* TestWorld::MakeLeaf()
{
    auto leaf = std::make_unique<TestLeaf>();
    // The object lives on the heap, so this pointer stays valid when the list grows, until Destroy
    // removes the object or the world goes.
    TestLeaf* raw = leaf.get();
    m_bases.push_back(std::move(leaf));
    return raw;
}

// Compares addresses, so the caller has to pass the address of the TestBase or TestOther part. For
// a TestMixed that differs from the start of the whole object. An address found in neither list,
// null included, deletes nothing.
void TestWorld::Destroy(const void* object)
{
    std::erase_if(m_bases, [object](const std::unique_ptr<TestBase>& b) { return b.get() == object; });
    std::erase_if(m_others, [object](const std::unique_ptr<TestOther>& o) { return o.get() == object; });
}

void DeclareScriptTestClasses()
{
    RunStaticRegistrations();
    // TestBase stands for the whole group: once it has a descriptor, nothing is declared a second
    // time.
    if (ScriptBinding<TestBase>::GetDescriptor()) return;
    // Children before their parents, as in the engine's table: a child finds its parent at use.
    ScriptBinding<TestLeaf>::Register<TestMiddle>("TestLeaf")
        .DeclareMethod("Name", &TestLeaf::luaName)
        .DeclareConstant("LEAF_CONSTANT", &TestLeaf::s_leaf_constant);
    ScriptBinding<TestMiddle>::Register<TestBase>("TestMiddle")
        .DeclareMethod("Name", &TestMiddle::luaName)
        .DeclareMethod("MiddleOnly", &TestMiddle::luaMiddleOnly);
    // A null getter or setter in DeclareProperty leaves that direction without a function, which
    // is what the read-only and write-only cases exercise.
    ScriptBinding<TestBase>::Register("TestBase")
        .DeclareMethod("Method", &TestBase::luaMethod)
        .DeclareMethod("Name", &TestBase::luaName)
        .DeclareMethod("Echo", &TestBase::luaEcho)
        .DeclareMethod("Range", &TestBase::luaRange)
        .DeclareMethod("Twice", &TestBase::luaTwice)
        .DeclareMethod("Same", &TestBase::luaSame)
        .DeclareProperty("value", &TestBase::luaGetValue, &TestBase::luaSetValue)
        .DeclareProperty("readonly", &TestBase::luaGetReadOnly, nullptr)
        .DeclareProperty("writeonly", nullptr, &TestBase::luaSetWriteOnly)
        .DeclareProperty("position", &TestBase::luaGetPosition, nullptr)
        .DeclareConstant("TB_CONSTANT", &TestBase::s_base_constant);
    ScriptBinding<TestMixed>::Register<TestMiddle>("TestMixed").DeclareMethod("Padding", &TestMixed::luaPadding);
    ScriptBinding<TestOther>::Register("TestOther").DeclareMethod("Poke", &TestOther::luaPoke);
    ScriptBinding<TestWriteOnly>::Register("TestWriteOnly")
        .DeclareProperty("secret", nullptr, &TestWriteOnly::luaSetSecret);
    ScriptBinding<TestWorld>::Register("TestWorld")
        .DeclareGlobal("testworld")
        .DeclareMethod("Make", &TestWorld::luaMake)
        .DeclareMethod("Destroy", &TestWorld::luaDestroy)
        .DeclareMethod("Count", &TestWorld::luaCount);
}

void OpenScriptTestLibraries(lua_State* L)
{
    static const luaL_Reg kLibraries[] = {
        {"", luaopen_base}, {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math}};
    // Each opener is called as a Lua function with its library name as the argument, the way
    // luaL_openlibs does it.
    for (const luaL_Reg& library : kLibraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
}

ScriptTestState::ScriptTestState() : m_state(luaL_newstate())
{
    DeclareScriptTestClasses();
    OpenScriptTestLibraries(m_state);
    // Builds the declared classes in this state, so the declarations must come first; the world
    // can be published only once its class is here.
    RegisterScriptClasses(m_state);
    ScriptBinding<TestWorld>::PublishGlobal(m_state, &world);
}

// The state closes before the member world is destroyed, so objects collected during the close can
// still refer to what the world owns.
ScriptTestState::~ScriptTestState() { lua_close(m_state); }

// The runner takes the chunk as a function and calls it under pcall. It counts results with
// select('#'), so nils are kept: "return nil, 2" gives n = 3 with pcall's own flag, and the text
// "nil, 2". A value whose tostring raises gets a placeholder, and the other results still appear.
ScriptTestState::Result ScriptTestState::Run(const char* code)
{
    // The chunk runs, and its results are turned into text, inside Lua's protected calls: a script
    // error never unwinds through this function.
    static const char kRunner[] =
        "local function pack(...) return select('#', ...), {...} end\n"
        "return function(f)\n"
        "  local n, r = pack(pcall(f))\n"
        "  if not r[1] then return false, tostring(r[2]) end\n"
        "  local parts = {}\n"
        "  for i = 2, n do\n"
        "    local ok, text = pcall(tostring, r[i])\n"
        "    parts[#parts + 1] = ok and text or ('<tostring failed: ' .. tostring(text) .. '>')\n"
        "  end\n"
        "  return true, table.concat(parts, ', ')\n"
        "end\n";
    lua_State* L = m_state;
    lua_settop(L, 0);
    // Leaves the runner function at index 1, ready to be called with the chunk above it.
    if (luaL_loadstring(L, kRunner) != 0 || lua_pcall(L, 0, 1, 0) != 0) return Result{false, "runner failed"};
    if (luaL_loadstring(L, code) != 0) {
        // Copies the message into the result before the stack is cleared, as Lua may free the
        // string afterwards.
        Result failure{false, lua_tostring(L, -1)};
        lua_settop(L, 0);
        return failure;
    }
    Result result{false, "runner failed"};
    // The two results replace function and argument, with the success flag at index 1 and the text
    // at index 2. If the runner itself raises, the preset failure stands.
    if (lua_pcall(L, 1, 2, 0) == 0) result = Result{lua_toboolean(L, 1) != 0, lua_tostring(L, 2) ? lua_tostring(L, 2) : ""};
    lua_settop(L, 0);
    return result;
}

}  // namespace tvk::test
