// The script class "NoiseSystem" through its global "noise_system": the one method "scNoise", its
// argument check, and the global's life with the instance.
#include <gtest/gtest.h>

#include <string>

#include "ai/behaviour/NoiseSystem.h"
#include "foundation/SessionManager.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/ScriptFixture.h"

namespace {

constexpr const char* kWrongParams =
    "NoiseSystem:scNoise: Wrong params! Expected Number, VECTOR3, Number, Number, Number, Integer and optional "
    "BaseObject!";

// The engine's classes are declared before the script manager builds them into its state.
struct Registrations {
    // This work sits in a constructor so that the order of the fixture's members decides when it
    // runs.
    Registrations() { tvk::RunStaticRegistrations(); }
};

class NoiseScriptTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the script state already exists when Create
    // is called and the global has somewhere to go.
    NoiseScriptTest()
    {
        NoiseSystem::Create();
        ScriptBinding<TransformObject>::Push(runtime.state(), &object, false);
        // lua_setglobal pops the pushed object off the stack and names it, so the scripts below
        // can pass it as "thing".
        lua_setglobal(runtime.state(), "thing");
    }
    // The body of a destructor runs before the members are destroyed, so the system goes while the
    // script state is still alive. The session type is static and would otherwise carry over into
    // the next test.
    ~NoiseScriptTest() override
    {
        NoiseSystem::Destroy();
        SessionManager::ResetSessionType();
    }
    std::string Run(const std::string& code) { return runtime.Eval(code); }
    NoiseSystem& noises() { return *NoiseSystem::GetInstance(); }

    // Members are constructed in the order they are declared, so this one must stay above runtime:
    // the registrations have to be in place when the script state is built.
    Registrations registrations;
    tvk::test::ScriptRuntime runtime;
    TransformObject object;
};

TEST_F(NoiseScriptTest, ScNoiseMakesANoiseThatIsNotUltimateWithAnOptionalSource)
{
    EXPECT_EQ(Run("return tostring(noise_system)"), "NoiseSystem");
    EXPECT_EQ(Run("noise_system:scNoise(2, VECTOR3:new(1, 2, 3), 10, 5, 15, 3)"), "");
    EXPECT_EQ(Run("noise_system:scNoise(1, VECTOR3:new(0, 0, 0), 4, 1, 2, 2, thing)"), "");
    // A seventh argument of the wrong kind is no error: the call returns nothing, and the noise is
    // still made as the third one, with a null source.
    EXPECT_EQ(Run("noise_system:scNoise(1, VECTOR3:new(0, 0, 0), 4, 1, 2, 2, 'not an object')"), "");
    ASSERT_EQ(noises().GetNoiseCount(), 3);
    const NoiseInfo& first = *noises().GetNoise(0);
    EXPECT_EQ(first.position.z, 3.0f);
    EXPECT_EQ(first.duration, 2.0f);
    EXPECT_EQ(first.volume, 10.0f);
    EXPECT_EQ(first.min_range, 5.0f);
    EXPECT_EQ(first.max_range, 15.0f);
    EXPECT_EQ(first.team, 3);
    EXPECT_FALSE(first.ultimate);
    EXPECT_EQ(first.source, nullptr);
    // The script object unwraps to the address of the fixture's own object, so the source is that
    // object and not a copy.
    EXPECT_EQ(noises().GetNoise(1)->source, &object);
    EXPECT_EQ(noises().GetNoise(2)->source, nullptr) << "any other seventh argument counts as none";
}

TEST_F(NoiseScriptTest, ScNoiseRefusesOtherCountsAndKindsOfArguments)
{
    // Besides the wrong counts, single arguments are spoiled in turn. A trailing nil in a Lua call
    // still counts as an argument, so the last row has the right count and fails on the kind of
    // its sixth argument.
    const char* const calls[] = {
        "noise_system:scNoise(2, VECTOR3:new(0, 0, 0), 10, 5, 15)",               // five
        "noise_system:scNoise(2, VECTOR3:new(0, 0, 0), 10, 5, 15, 1, thing, 1)",  // eight
        "noise_system:scNoise('x', VECTOR3:new(0, 0, 0), 10, 5, 15, 1)",
        "noise_system:scNoise(2, 7, 10, 5, 15, 1)",
        "noise_system:scNoise(2, thing, 10, 5, 15, 1)",
        "noise_system:scNoise(2, VECTOR3:new(0, 0, 0), 10, {}, 15, 1)",
        "noise_system:scNoise(2, VECTOR3:new(0, 0, 0), 10, 5, 15, nil)",
    };
    for (const char* call : calls) {
        const std::string result = Run(call);
        // The message is searched for inside the result, because Eval puts text of its own in
        // front of an error.
        EXPECT_NE(result.find(kWrongParams), std::string::npos) << call << " gave " << result;
    }
    EXPECT_EQ(noises().GetNoiseCount(), 0);
}

TEST_F(NoiseScriptTest, InMultiplayerScNoiseDoesNothing)
{
    // The arguments below are valid, so the empty result shows that the call is ignored quietly
    // and not refused with an error.
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    EXPECT_EQ(Run("noise_system:scNoise(2, VECTOR3:new(0, 0, 0), 10, 5, 15, 1)"), "");
    EXPECT_EQ(noises().GetNoiseCount(), 0);
}

TEST_F(NoiseScriptTest, DestroyTakesTheGlobalAwayAndAKeptReferenceGoesDead)
{
    // The script keeps a second reference under another name, so clearing the global alone would
    // not stop it from being called.
    EXPECT_EQ(Run("kept = noise_system return type(kept)"), "userdata");
    NoiseSystem::Destroy();
    EXPECT_EQ(Run("return type(noise_system)"), "nil");
    // rfind with position 0 can match only at the start, so this asks whether the result begins
    // with "error: ".
    EXPECT_EQ(Run("kept:scNoise(2, VECTOR3:new(0, 0, 0), 10, 5, 15, 1)").rfind("error: ", 0), 0u)
        << "a script never reaches a destroyed system";
    // A new instance publishes the global again, and the fixture's destructor then ends this
    // second instance.
    NoiseSystem::Create();
    EXPECT_EQ(Run("return type(noise_system)"), "userdata");
}

}  // namespace
