// Fuzz target: "gui\textures.xml" of a run folder (with two texture files, one of them too short to
// be a texture), read into the GUI's texture list and sent through every memory event.
#include <string>

#include "gui/Gui.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> kTexture = tvk::test::TinyDds(8, 4);
    tvk::test::FuzzRunFolder("gui_textures");
    tvk::test::WriteFuzzInput("gui_textures", "gui/textures/a.dds", kTexture.data(), kTexture.size());
    tvk::test::WriteFuzzInput("gui_textures", "gui/textures/b.dds", kTexture.data(), 60);
    tvk::test::WriteFuzzInput("gui_textures", "gui/textures.xml", data, size);
    tvk::test::GuiFixture f;
    f.gui->LoadTexturesXml();
    for (uint32_t event = 0; event <= 10; ++event) f.gui->UpdateResources(event);
    for (int32_t i = 0; i < f.gui->GetTextureCount(); ++i) {
        const GUI_TEXTURE* texture = f.gui->GetTexture(i);
        if (f.gui->GetTexture(texture->name.get()) != texture) __builtin_trap();
    }
    return 0;
}
