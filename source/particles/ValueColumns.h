// ValueColumns.h: the value holder families of particle definitions and their concrete column
// classes.
//
// Each family is the kind of value a parameter slot holds (a static float, picture frames, a keyed
// setting, a keyed texture section, keyed floats, vectors and colours); each has a factory that
// makes its concrete class from the type code stored in ".ptd" files. The concrete classes fix
// their columns and evaluate their rows for a particle at a life, drawing random numbers from the
// particle's own `RndGen` state: the order and number of draws is part of how effects look, so it
// is fixed per class. A keyed column with no rows gives 3.4028235e38 without drawing.
#pragma once

#include <string>

#include "foundation/math/Vector.h"
#include "particles/Holder.h"

struct TEXTURE_STRUCT;

namespace tvk::particles {
// The largest float: what an empty keyed column gives.
constexpr float kNoValue = 3.4028235e38f;
}  // namespace tvk::particles

// ---- Static floats

class StaticFloatValueHolder : public StaticHolder {
public:
    // The random state comes by reference, so a class that draws can leave it advanced for the
    // particle's next draw.
    virtual float GetVal(int& state) = 0;
    // Type codes count separately in each family: 0 is StaticConstantFloat here but Frames in the
    // frames family. A code must agree with the GetTypeID of the class made for it, since that is
    // what identifies the class in a file.
    static StaticFloatValueHolder* CreateFromType(int type);
};

class StaticConstantFloat : public StaticFloatValueHolder {
public:
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 1; }
    bool IsRandom() override { return false; }
    int GetTypeID() override { return 0; }
    const char* GetName() override { return "uniform value"; }
    void SetDefault(char* row) override;
    float GetVal(int& state) override;
};

// Two bounds that can be locked together (the editor then moves both).
class StaticFloat : public StaticFloatValueHolder {
public:
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 2; }
    bool IsRandom() override { return true; }
    int GetTypeID() override { return 1; }
    const char* GetName() override { return "uniform spread"; }
    void SetDefault(char* row) override;
    float GetVal(int& state) final;
    // This class has its own load and save, and the two must keep the same layout: a change to one
    // needs the matching change to the other.
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version) override;
    void SetRowElement(char* row, int column, const char* text) override;
    int GetLockStatus() override { return m_locked ? 1 : 0; }
    // Any non-zero value locks, and GetLockStatus gives it back as 1, so setting 5 reads as 1.
    void SetLockStatus(int locked) override { m_locked = locked != 0; }
    const int* GetInterdependencies(int& count) override;

private:
    bool m_locked = false;
};

// ---- Picture frames

class StaticFramesValueHolder : public StaticHolder {
public:
    // On entry the particle's texture section, on return the current frame's.
    virtual void GetVal(float& x0, float& y0, float& x1, float& y1, int& state, float life, float lifetime) = 0;
    static StaticFramesValueHolder* CreateFromType(int type);
};

// Unlike the keyed classes, a frame depends on both the life and the lifetime, so GetVal takes the
// two.
class Frames : public StaticFramesValueHolder {
public:
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 8; }
    bool IsRandom() override { return true; }
    int GetTypeID() override { return 0; }
    const char* GetName() override { return "frames"; }
    void SetDefault(char* row) override;
    // The four coordinates are input as well as output, so they must be filled in before the call.
    // TextureUV::GetVals, by contrast, only writes its coordinates.
    void GetVal(float& x0, float& y0, float& x1, float& y1, int& state, float life, float lifetime) override;
};

// ---- Keyed settings

class DynamicDiscreteValueHolder : public DiscreteHolder {
public:
    // There is no random state among the parameters: a setting depends on the life and the rows
    // alone.
    virtual int GetVal(float life) = 0;
    static DynamicDiscreteValueHolder* CreateFromType(int type);
};

class Discrete : public DynamicDiscreteValueHolder {
public:
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 2; }
    bool IsRandom() override { return false; }
    int GetTypeID() override { return 0; }
    const char* GetName() override { return "uniform setting"; }
    void SetDefault(char* row) override;
    int GetVal(float life) override;
};

// ---- Keyed floats

class DynamicFloatValueHolder : public DynamicHolder {
public:
    // The bounds are kept in m_min and m_max, so asking for them does not walk the rows.
    virtual float GetMax() { return m_max; }
    virtual float GetMin() { return m_min; }
    virtual float GetVal(int& state, float life) = 0;
    // Refreshing is overridden once for the whole float family. BoundWords tells how many words of
    // a row count, so a class with another row layout has to answer it to match.
    int Update(int row) override;
    static DynamicFloatValueHolder* CreateFromType(int type);

protected:
    // The float words of a row that bound its values (one or two).
    virtual int BoundWords() = 0;
    // Blends word `word` of the rows around life t (row 0 or the last row outside the keys).
    float Blend(float t, int word, bool smooth) { return BlendWord(t, word, smooth); }

    // The two start as the widest range, from the lowest float to the highest, so a holder whose
    // bounds were not worked out yet rules out no finite value.
    float m_min = -tvk::particles::kNoValue;
    float m_max = tvk::particles::kNoValue;
};

// "Constant" means the same for every particle at a given life; the value still changes over the
// life as the keys are blended. The 0-1 and > 0 classes inherit the evaluation and the
// m_uniformValue flag set here.
class DynamicConstantFloat : public DynamicFloatValueHolder {
public:
    DynamicConstantFloat() { m_uniformValue = true; }
    ObjectParameter* ColumnType(int column) override;
    // Two columns stand for one float word in the row: the key takes a column but is not among the
    // words, so Value blends word 0.
    int ColumnCnt() override { return 2; }
    bool IsRandom() override { return false; }
    int GetTypeID() override { return 0; }
    const char* GetName() override { return "uniform value"; }
    void SetDefault(char* row) override;
    // Final and without a draw: the state is ignored and left as it was. Code that knows the
    // concrete class can call Value directly and needs no state.
    float GetVal(int&, float life) final { return Value(life); }
    // The count is tested first because a blend needs at least one row. Callers have to recognise
    // kNoValue before they calculate with the result.
    float Value(float life) { return m_count == 0 ? tvk::particles::kNoValue : Blend(life, 0, true); }

protected:
    int BoundWords() override { return 1; }
};

// Only the column description, the type code and the name differ. The 0-1 range belongs to the
// column, as Value does no clamping of its own.
class DynamicConstantFloat01 : public DynamicConstantFloat {
public:
    ObjectParameter* ColumnType(int column) override;
    int GetTypeID() override { return 1; }
    const char* GetName() override { return "uniform value 0-1"; }
};

// Codes do not follow the order of the classes: the constant floats use 0, 1 and 4 and the spreads
// 2, 3, 5 and 6. Files store them, so a new class needs an unused code and the existing ones must
// not be renumbered.
class DynamicConstantFloat0 : public DynamicConstantFloat {
public:
    ObjectParameter* ColumnType(int column) override;
    int GetTypeID() override { return 4; }
    const char* GetName() override { return "uniform value > 0"; }
};

// A row holds two bounds for the value at its key, and the particle's random state decides where
// between them the value falls. With one particle state and another life, both the bounds and the
// result can differ.
class DynamicFloat : public DynamicFloatValueHolder {
public:
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 3; }
    bool IsRandom() override { return true; }
    int GetTypeID() override { return 2; }
    const char* GetName() override { return "homogenous spread"; }
    void SetDefault(char* row) override;
    float GetVal(int& state, float life) override;
    // Load and save are overridden as a pair, so their layouts must change together. The classes
    // derived below inherit both, and a change here reaches types 3, 5 and 6 as well.
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version) override;
    void SetRowElement(char* row, int column, const char* text) override;
    int GetLockStatus() override { return m_locked ? 1 : 0; }
    void SetLockStatus(int locked) override { m_locked = locked != 0; }
    const int* GetInterdependencies(int& count) override;

protected:
    // Both words of a row count, since either end of the spread can be the lowest or highest
    // value.
    int BoundWords() override { return 2; }
    // The hook through which a derived class changes how neighbouring rows are blended without
    // replacing GetVal.
    virtual bool Smooth() { return true; }

private:
    bool m_locked = false;
};

// Shares DynamicFloat's rows, lock, loading and evaluation; the column description is what sets
// the 0-1 range apart.
class DynamicFloat01 : public DynamicFloat {
public:
    ObjectParameter* ColumnType(int column) override;
    int GetTypeID() override { return 3; }
    const char* GetName() override { return "homogenous spread 0-1"; }
};

class DynamicFloat0 : public DynamicFloat {
public:
    ObjectParameter* ColumnType(int column) override;
    int GetTypeID() override { return 5; }
    const char* GetName() override { return "homogenous spread > 0"; }
};

// Differs from DynamicFloat only in its code, its name and the blend between keys. It does not
// override ColumnType, so a change to DynamicFloat's columns shows here too.
class DynamicLinearFloat : public DynamicFloat {
public:
    int GetTypeID() override { return 6; }
    const char* GetName() override { return "homogenous, linear"; }

protected:
    bool Smooth() override { return false; }
};

// ---- Keyed vectors and colours

class DynamicVECTOR2ValueHolder : public DynamicHolder {
public:
    // The result goes through out, and the random state is passed even though the constant class
    // ignores it, so callers can treat every class of the family alike.
    virtual void GetVal(VECTOR2& out, int& state, float life) = 0;
    static DynamicVECTOR2ValueHolder* CreateFromType(int type);
};

class DynamicConstantVECTOR2 : public DynamicVECTOR2ValueHolder {
public:
    DynamicConstantVECTOR2() { m_uniformValue = true; }
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 3; }
    bool IsRandom() override { return false; }
    int GetTypeID() override { return 0; }
    const char* GetName() override { return "uniform value"; }
    void SetDefault(char* row) override;
    void GetVal(VECTOR2& out, int&, float life) final { Value(out, life); }
    void Value(VECTOR2& out, float life)
    {
        // Without rows both components become kNoValue, so testing one of them is enough to detect
        // an empty column.
        if (m_count == 0) {
            out = VECTOR2(tvk::particles::kNoValue, tvk::particles::kNoValue);
            return;
        }
        float v[2];
        // Words 0 and 1 are blended in one call for the same life, smoothly, and land in v[0] and
        // v[1].
        BlendWords(life, 0, 2, true, v);
        out = VECTOR2(v[0], v[1]);
    }
};

class DynamicVECTOR3ValueHolder : public DynamicHolder {
public:
    virtual void GetVal(VECTOR3& out, int& state, float life) = 0;
    static DynamicVECTOR3ValueHolder* CreateFromType(int type);

protected:
    // Smooth blend of `words` consecutive floats from `word` on, into out.
    void BlendWords(float life, int word, int words, float* out) { DynamicHolder::BlendWords(life, word, words, true, out); }
};

// Four columns for three float words, the key being the extra one, so component n of the vector is
// word n.
class DynamicConstantVECTOR3 : public DynamicVECTOR3ValueHolder {
public:
    DynamicConstantVECTOR3() { m_uniformValue = true; }
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 4; }
    bool IsRandom() override { return false; }
    int GetTypeID() override { return 0; }
    const char* GetName() override { return "uniform value"; }
    void SetDefault(char* row) override;
    void GetVal(VECTOR3& out, int&, float life) final { Value(out, life); }
    void Value(VECTOR3& out, float life)
    {
        if (m_count == 0) {
            out = VECTOR3(tvk::particles::kNoValue, tvk::particles::kNoValue, tvk::particles::kNoValue);
            return;
        }
        float v[3];
        // This is the family's own four-argument BlendWords, always smooth. It hides the
        // five-argument one of DynamicHolder, which therefore has to be named with its class, as
        // the family's helper does.
        BlendWords(life, 0, 3, v);
        out = VECTOR3(v[0], v[1], v[2]);
    }
};

// IsRandom is true and m_uniformValue is left alone, because particles of the same life can get
// different vectors.
class DynamicCircularVECTOR3 : public DynamicVECTOR3ValueHolder {
public:
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 5; }
    bool IsRandom() override { return true; }
    int GetTypeID() override { return 1; }
    const char* GetName() override { return "spread circle"; }
    void SetDefault(char* row) override;
    void GetVal(VECTOR3& out, int& state, float life) override;
};

// Type 2 of the vector family, with seven columns to the circle's five. The rows are laid out
// differently, so a row of one class cannot be read as a row of the other.
class DynamicCubicVECTOR3 : public DynamicVECTOR3ValueHolder {
public:
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 7; }
    bool IsRandom() override { return true; }
    int GetTypeID() override { return 2; }
    const char* GetName() override { return "spread cube"; }
    void SetDefault(char* row) override;
    void GetVal(VECTOR3& out, int& state, float life) override;
};

class DynamicVECTOR4ValueHolder : public DynamicHolder {
public:
    virtual void GetVal(VECTOR4& out, int& state, float life) = 0;
    static DynamicVECTOR4ValueHolder* CreateFromType(int type);

protected:
    // Blends four consecutive floats starting at word, so word 0 covers words 0 to 3 and word 4
    // would cover words 4 to 7. out needs room for four floats.
    void BlendColor(float life, int word, float* out) { BlendWords(life, word, 4, true, out); }
};

class DynamicConstantVECTOR4 : public DynamicVECTOR4ValueHolder {
public:
    DynamicConstantVECTOR4() { m_uniformValue = true; }
    ObjectParameter* ColumnType(int column) override;
    // A whole colour sits in one column, so there are two columns for four float words. Here a
    // column number minus one is not a word index, as it is for the vectors.
    int ColumnCnt() override { return 2; }
    bool IsRandom() override { return false; }
    int GetTypeID() override { return 0; }
    const char* GetName() override { return "uniform value"; }
    void SetDefault(char* row) override;
    void GetVal(VECTOR4& out, int&, float life) final { Value(out, life); }
    void Value(VECTOR4& out, float life)
    {
        // An empty column gives kNoValue in all four channels, not black or white, so the caller
        // must test for it before using the colour.
        if (m_count == 0) {
            out = VECTOR4(tvk::particles::kNoValue, tvk::particles::kNoValue, tvk::particles::kNoValue, tvk::particles::kNoValue);
            return;
        }
        float c[4];
        BlendColor(life, 0, c);
        out = VECTOR4(c[0], c[1], c[2], c[3]);
    }
};

// The random counterpart of DynamicConstantVECTOR4. A colour takes a single column, so a second
// one brings the count to three.
class DynamicVECTOR4 : public DynamicVECTOR4ValueHolder {
public:
    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 3; }
    bool IsRandom() override { return true; }
    int GetTypeID() override { return 1; }
    const char* GetName() override { return "RGBA spread"; }
    void SetDefault(char* row) override;
    // Not final, unlike the constant class's GetVal, and it needs the particle's real state:
    // changing the number of draws would shift what later draws from the same state give.
    void GetVal(VECTOR4& out, int& state, float life) override;
};
