// The GUI's fonts: "gui\<name>.fnt" files, each with a glyph cache on a 1024 x 1024 texture of its
// own. A font record lives from its first use to the end of the manager; its cache can be dropped
// and rebuilt while elements keep the record.
#include <cstdio>
#include <cstring>

#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "gui/Gui.h"
#include "render/CharManager.h"

std::unique_ptr<CharManager> Gui::MakeGlyphCache(const char* name, TEXTURE_STRUCT*& texture)
{
    texture = nullptr;
    // Longer names would not fit the 260-character path.
    if (!name || std::strlen(name) > kMaxFontName) {
        LOG("GUI: font name refused (too long)");
        return nullptr;
    }
    char path[260];
    std::snprintf(path, sizeof path, "gui\\%s.fnt", name);
    FileObject file(path, FOM_READ);
    if (!file.IsValid()) return nullptr;
    const std::vector<uint8_t> data = tvk::ReadWholeFile(file);
    texture = m_canvas->CreateGlyphTexture(kFontCacheSize, kFontCacheSize);
    if (!texture) return nullptr;
    TEXTURE_STRUCT* textures[1] = {texture};
    return std::make_unique<CharManager>(1, int32_t(kFontCacheSize), int32_t(kFontCacheSize), textures, data.data(),
                                         uint32_t(data.size()));
}

GUI_FONT* Gui::LoadFont(const char* name)
{
    TEXTURE_STRUCT* texture = nullptr;
    std::unique_ptr<CharManager> cache = MakeGlyphCache(name, texture);
    if (!cache) return nullptr;
    m_fonts.push_back(std::make_unique<GUI_FONT>(name, CRC32NoCase(name), std::move(cache), texture));
    return m_fonts.back().get();
}

GUI_FONT* Gui::GetFont(const char* name) const
{
    if (!name) return nullptr;
    const uint32_t key = CRC32NoCase(name);
    for (const auto& font : m_fonts)
        if (font->name_hash == key) return font.get();
    return nullptr;
}

bool Gui::ForgetFont(const char* name)
{
    GUI_FONT* font = GetFont(name);
    if (!font) return false;
    font->Release();
    // The cache only borrowed its texture and nothing else holds it.
    m_canvas->DestroyTexture(font->texture);
    font->texture = nullptr;
    return true;
}

bool Gui::ReloadFont(const char* name)
{
    GUI_FONT* font = GetFont(name);
    if (!font) return false;
    TEXTURE_STRUCT* texture = nullptr;
    std::unique_ptr<CharManager> cache = MakeGlyphCache(name, texture);
    if (!cache) return false;
    // A cache still in use is replaced, its texture released.
    ForgetFont(name);
    font->cache = std::move(cache);
    font->texture = texture;
    return true;
}

void Gui::PreallocFonts()
{
    for (const auto& font : m_fonts)
        if (font->cache) font->cache->PreallocChars();
}
