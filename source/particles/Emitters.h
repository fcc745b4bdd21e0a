// Emitters.h: the emitters of particle definitions (`BaseEmiter`) and their type table.
//
// An emitter says how particles of one definition give birth to particles of another (its emitted
// definition) while they live. It is a keyed table of the holder family: rows keyed by the
// emitting particle's age, whose columns are the emission values of its timing (continuous
// densities, fixed counts at keys, or emission on hits) followed by the parameters of its shape.
// The 22 emitter types combine one timing with one shape; the ".ptd" file stores the type code,
// the editor shows the type's name text. An emitter does not own its emitted definition: the
// registry does, and a definition that goes clears the links to it first.
//
// In files an emitter stores its emitted definition's name relative to the definition being
// written ("..\\" per folder up, ".\\" for the same folder), so that effects move as folders.
#pragma once

#include <string>

#include "foundation/math/Vector.h"
#include "particles/Holder.h"
#include "particles/VisHelper.h"

class Particle;

enum class EmitTiming { Continuous, Dirac, Hit };
enum class EmitShape { Dumb, Simple, Arc, Arc2, Circle, Rectangle, RealRectangle, CircleDis };

// One row of the type table.
struct EmitterType {
    int32_t code;
    const char* name;
    EmitTiming timing;
    EmitShape shape;
};

class BaseEmiter : public DynamicHolder {
public:
    // Codes the factory makes: 0-17 and 21 (18-20 exist only as successors of the circle types).
    static BaseEmiter* CreateFromType(int code);
    // The editor's type list: 19 names, each with its code.
    static constexpr int kEditorTypeCount = 19;
    static const char* const* EditorTypeNames();
    static const int32_t* EditorTypeCodes();
    // Longest emitted-definition name a file may store.
    static constexpr int32_t kMaxNameLength = 259;

    explicit BaseEmiter(const EmitterType& type);

    ObjectParameter* ColumnType(int column) override;
    int ColumnCnt() override { return 1 + GetEmitSize() + GetParamSize(); }
    bool IsRandom() override { return false; }
    int GetTypeID() override { return m_type.code; }
    const char* GetName() override { return m_type.name; }
    void SetDefault(char* row) override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version) override;
    Holder* GetSuccessor() override;
    float Import(Holder& other) override;

    int GetEmitSize() const;
    int GetParamSize() const;
    ObjectParameter* ColumnTypeEmit(int i);
    ObjectParameter* ColumnTypeParam(int i);
    bool IsDirac() const { return m_type.timing == EmitTiming::Dirac; }
    bool IsHit() const { return m_type.timing == EmitTiming::Hit; }
    EmitShape Shape() const { return m_type.shape; }
    // Fixed-count timing: the first key strictly between `from` and `to` and its row's count.
    int GetEmitted(float& at, float from, float to);
    // Continuous and hit timing: the first two emission columns blended at the age.
    void GetDensities(float& space, float& time, float age);

    // Shape: moves a new particle's position by a random offset (`axis` is the emitting particle's
    // direction of motion, `second` its second direction) and adds the shape's start velocity to
    // `velocity`, with the shape's parameters blended at the emitting particle's age. Draws come
    // from `g_global_rnd`; with no rows both leave their outputs alone.
    void SpreadPos(VECTOR3& pos, const VECTOR3& axis, const VECTOR3& second, float age);
    void SpreadDir(const VECTOR3& pos, VECTOR3& velocity, float age);

    // Debug records of the shape from the first row: the axis marker at `pos` along axes[2], then
    // the emission area and the velocity fan (axes: the emitter object's three normalised rows).
    void Visualize(int mode, const VECTOR3& pos, const VECTOR3* axes, VisList& list);

    // With the emitted name relative to `path` (the file path of the definition read or written).
    // LoadPhase1X fails (-1) when the table or the name cannot be read.
    int LoadPhase1X(UChunkFile* file, uint32_t version, const char* path);
    int SaveX(UChunkFile* file, uint32_t version, const char* path);

    Particle* GetEmitted() const { return m_emitted; }
    void SetEmitted(Particle* particle) { m_emitted = particle; }

    // The stored form of a name relative to a path, and back; exposed for tests and tools.
    static std::string RelativeName(const std::string& name, const std::string& path);
    static std::string ResolveName(const std::string& stored, const std::string& path);

protected:
    bool CountAccepted(int32_t count) override { return count >= 0; }

private:
    int LoadTable(UChunkFile* file);
    // Shape parameter p (counting from 0 after the emission columns) blended at the age.
    float ShapeParam(float age, int p);
    // Reads the stored name; false when it cannot be read. An empty result means none.
    bool ReadName(UChunkFile* file, std::string& name);
    void WriteName(UChunkFile* file, const std::string& name);

    const EmitterType& m_type;
    Particle* m_emitted = nullptr;
};
