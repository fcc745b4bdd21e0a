// FacialExpressionSet.h: the facial expressions an actor can show (`FacialExpressionSet`), read from
// a definition file and shared by every actor that names the same file.
//
// Each section of the file is one expression (`FacialExpression`): the commands "fe_name" (the
// expression's name, whose CRC-32 is the key of the random pick), "ref_name" and "mt_name" (the
// mesh and its morph target that the actor blends), "blend_time" and "hold_time" (seconds). Command
// names compare without regard to case, a later command replaces an earlier one, other commands
// are ignored, and a section lacking "fe_name", "ref_name" or "mt_name" gives no expression. A
// time that is not a number reads 0.
//
// Several expressions may share a name: `GetRandomExpression` picks one of them, each equally
// likely, from `g_global_rnd`, so the same emotion can look different from time to time.
//
// Sets are cached by their normalised path, compared without regard to case, and live until
// `DestroyAll` (the world's teardown and the game core's destructor): a changed file takes effect
// only after it. A file that gives no expression is not cached, so a later `Load` reads it again.
// A path longer than kMaxPathLength characters is refused. Main thread only; the cache has no lock.
#pragma once

#include <string>
#include <utility>

#include "base/Types.h"
#include "foundation/SimpleList.h"

class DefFileObject;

struct FacialExpression {
    std::string fe_name;
    uint32_t fe_name_crc = 0;
    std::string ref_name;
    std::string mt_name;
    float blend_time = 0.0f;
    float hold_time = 0.0f;

    // The name and its CRC-32, the key of the random pick.
    void SetName(const char* name);
};

class FacialExpressionSet {
public:
    static constexpr size_t kMaxPathLength = 259;

    // The cached set of the path, or a newly read one; null when the path is null or too long or
    // the file gives no expression.
    static FacialExpressionSet* Load(const char* path);
    // Deletes every cached set.
    static void DestroyAll();
    static int32_t GetSetCount() { return s_sets.GetCount(); }

    ~FacialExpressionSet();
    FacialExpressionSet(const FacialExpressionSet&) = delete;
    FacialExpressionSet& operator=(const FacialExpressionSet&) = delete;

    // Expression i; null outside 0 .. count - 1.
    FacialExpression* GetExpression(int32_t i) const;
    int32_t GetExpressionCount() const { return m_expressions.GetCount(); }
    // The index of one of the expressions whose name has that CRC-32, drawn at random; -1 when
    // there is none.
    int32_t GetRandomExpression(uint32_t nameCrc) const;
    const std::string& GetPath() const { return m_path; }

private:
    explicit FacialExpressionSet(std::string path) : m_path(std::move(path)) {}
    // Appends the expression of the current section when it is complete.
    void ParseExpression(DefFileObject& file);

    SimpleListDynamic<FacialExpression*, 4, 0> m_expressions;
    std::string m_path;

    static SimpleListDynamic<FacialExpressionSet*, 4, 0> s_sets;
};
