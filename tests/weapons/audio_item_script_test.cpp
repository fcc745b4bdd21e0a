// The script class "wsAudioItem": "scSetMessage" takes a registered message's id, leaves the
// message alone for an id no definition has, and refuses what is not a number with its own text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "weapons/wsAudioItem.h"

namespace tvk::test {
namespace {

struct DeclaredClasses {
    DeclaredClasses() { RunStaticRegistrations(); }
};

class AudioItemScriptTest : public ::testing::Test {
protected:
    AudioItemScriptTest()
    {
        for (uint32_t id : {11u, 12u}) {
            auto def = std::make_unique<wsAudioItem::AudioMessageDef>();
            def->id = id;
            wsAudioItem::AddMessage(std::move(def));
        }
        ScriptBinding<wsAudioItem>::Push(runtime.state(), &item, false);
        lua_setglobal(runtime.state(), "item");
    }
    ~AudioItemScriptTest() override { wsAudioItem::DestroyMessageList(); }

    ObjectStatics statics;
    DeclaredClasses classes;
    ScriptRuntime runtime;
    wsAudioItem item;
};

TEST_F(AudioItemScriptTest, SetMessageTakesARegisteredIdAndRefusesWhatIsNotANumber)
{
    EXPECT_EQ(runtime.Eval("item:scSetMessage(12)"), "");
    EXPECT_EQ(item.GetMessageDef(), wsAudioItem::FindMessage(12));
    EXPECT_EQ(runtime.Eval("item:scSetMessage(99)"), "");
    EXPECT_EQ(item.GetMessageId(), 12u) << "an id no definition has leaves the message";
    const std::string refused = "error: wsAudioItem::scAddMessage wrong param! Expected int.";
    EXPECT_EQ(runtime.Eval("item:scSetMessage('eleven')"), refused);
    EXPECT_EQ(runtime.Eval("item:scSetMessage()"), refused);
    EXPECT_EQ(runtime.Eval("item:scSetMessage(true)"), refused);
    EXPECT_EQ(item.GetMessageId(), 12u);
}

}  // namespace
}  // namespace tvk::test
