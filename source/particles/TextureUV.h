// TextureUV.h: keyed texture sections of particle definitions (`DynamicDiscreteTUVValueHolder`,
// `TextureUV`).
//
// A row names a texture and a section of it. In memory the section is normalised to the texture
// (pixel / (size - 1)); files and the editor use pixels. A texture whose size is not known yet when
// a definition loads (an asynchronous load) keeps its coordinates negated, as pending, until
// `EndLoad` converts them; the file name stays with the holder, so a definition saves the same
// bytes whether or not its textures ever loaded. An axis of one pixel or less divides nothing: its
// coordinates stay in pixels.
//
// Textures come from the texture manager when there is one. A tool without a renderer installs a
// size source (`SetSizeSource`) that reads sizes from the files.
#pragma once

#include <string>
#include <vector>

#include "particles/Holder.h"

struct TEXTURE_STRUCT;

class DynamicDiscreteTUVValueHolder : public DiscreteHolder {
public:
    virtual void GetVals(TEXTURE_STRUCT*& texture, float& x0, float& y0, float& x1, float& y1, float life) = 0;
    static DynamicDiscreteTUVValueHolder* CreateFromType(int type);
};

class TextureUV : public DynamicDiscreteTUVValueHolder {
public:
    // The size of a texture file, for hosts without a renderer; false when unknown.
    using SizeSource = bool (*)(const char* name, uint32_t& width, uint32_t& height);
    static void SetSizeSource(SizeSource source) { s_sizeSource = source; }

    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 6; }
    bool IsRandom() override { return false; }
    int GetTypeID() override { return 0; }
    const char* GetName() override { return "uniform values"; }
    void SetDefault(char* row) override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int LoadPhase2() override;
    void EndLoad() override;
    int Save(UChunkFile* file, uint32_t version) override;
    void SetRowElement(char* row, int column, const char* text) override;
    void GetRowElement(char* row, int column, char* text) override;
    void GetVals(TEXTURE_STRUCT*& texture, float& x0, float& y0, float& x1, float& y1, float life) override;

    // The file name of a row's texture ("" without one).
    const char* TextureName(int row);
    // Whether a row's coordinates wait for their texture's size.
    bool IsPending(int row);

protected:
    bool CountAccepted(int32_t count) override { return count >= 0; }

private:
    struct TextureRef {
        std::string name;
        TEXTURE_STRUCT* texture = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        bool pending = false;
    };
    // A row's texture reference (null without one).
    TextureRef* RefOf(const char* row);
    // A new reference for a texture name, loaded now or in the current loading group.
    int32_t AddRef(const char* name, bool inLoadingGroup);
    // Looks the size up again: the texture record, then the size source.
    bool ResolveSize(TextureRef& ref);
    float ToPixels(const TextureRef* ref, float value, int axis);
    float FromPixels(const TextureRef* ref, float pixels, int axis);

    std::vector<TextureRef> m_refs;
    static SizeSource s_sizeSource;
};
