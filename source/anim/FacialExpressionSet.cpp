// FacialExpressionSet.cpp: reading expression files and the cache of their sets.
#include "anim/FacialExpressionSet.h"

#include <cstring>

#include "files/DefFileObject.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/StringUtils.h"
#include "foundation/UHashTable.h"

// Owns the sets: pointers handed out by `Load` dangle after `DestroyAll`.
SimpleListDynamic<FacialExpressionSet*, 4, 0> FacialExpressionSet::s_sets;

namespace {

// The parameter as text, "" when the command has none.
const char* FaceParamText(DefFileObject& file)
{
    const char* text = file.GetCommandParamText(0);
    return text ? text : "";
}

float FaceParamFloat(DefFileObject& file)
{
    float value = 0.0f;
    // Set again on failure, so the result doesn't depend on what the failed call left in `value`.
    if (!file.GetCommandParam(DFO_FLOAT, 0, value)) value = 0.0f;
    return value;
}

}  // namespace

void FacialExpression::SetName(const char* name)
{
    // The name and its CRC change together here; writing `fe_name` directly would leave a stale
    // key for `GetRandomExpression`.
    fe_name = name ? name : "";
    fe_name_crc = CalcStringCRC32(fe_name.c_str());
}

FacialExpressionSet* FacialExpressionSet::Load(const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    if (!path || length > kMaxPathLength) return nullptr;
    char normalised[kMaxPathLength + 1];
    // Copies the terminator too: a path of 259 characters fills the 260 bytes exactly.
    std::memcpy(normalised, path, length + 1);
    NormalizePath(normalised);
    for (FacialExpressionSet* set : s_sets)
        if (tvk::NamesEqualNoCase(set->m_path.c_str(), normalised)) return set;

    auto* set = new FacialExpressionSet(normalised);
    DefFileObject file(set->m_path.c_str(), false);
    if (file.IsValid())
        while (file.OpenNextSection()) set->ParseExpression(file);
    file.Close();
    if (set->m_expressions.IsEmpty()) {
        delete set;
        return nullptr;
    }
    // Added only after parsing gave an expression, so the delete above leaves no dangling pointer
    // in the cache.
    s_sets.Add(set);
    return set;
}

void FacialExpressionSet::ParseExpression(DefFileObject& file)
{
    auto* expression = new FacialExpression;
    // These record that a command was seen, not that it had a value: "fe_name" without a parameter
    // gives an empty name and still counts.
    bool named = false, ref = false, morph = false;
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        if (tvk::NamesEqualNoCase(command, "fe_name")) {
            expression->SetName(FaceParamText(file));
            named = true;
        } else if (tvk::NamesEqualNoCase(command, "ref_name")) {
            expression->ref_name = FaceParamText(file);
            ref = true;
        } else if (tvk::NamesEqualNoCase(command, "mt_name")) {
            expression->mt_name = FaceParamText(file);
            morph = true;
        } else if (tvk::NamesEqualNoCase(command, "blend_time")) {
            expression->blend_time = FaceParamFloat(file);
        } else if (tvk::NamesEqualNoCase(command, "hold_time")) {
            expression->hold_time = FaceParamFloat(file);
        }
    }
    // Ownership passes to the set here, or the expression is deleted; it has no other holder.
    if (named && ref && morph)
        m_expressions.Add(expression);
    else
        delete expression;
}

void FacialExpressionSet::DestroyAll()
{
    for (FacialExpressionSet* set : s_sets) delete set;
    // Drops the deleted pointers, so a later `Load` can't match one and reads its file anew.
    s_sets = SimpleListDynamic<FacialExpressionSet*, 4, 0>();
}

FacialExpressionSet::~FacialExpressionSet()
{
    // The set owns its expressions, so pointers from `GetExpression` die with it.
    for (FacialExpression* expression : m_expressions) delete expression;
}

FacialExpression* FacialExpressionSet::GetExpression(int32_t i) const
{
    // The -1 of a failed `GetRandomExpression` may be passed straight in and gives null.
    return i >= 0 && i < m_expressions.GetCount() ? m_expressions[i] : nullptr;
}

int32_t FacialExpressionSet::GetRandomExpression(uint32_t nameCrc) const
{
    SimpleListDynamic<int32_t, 4, 0> matches;
    for (int32_t i = 0; i < m_expressions.GetCount(); ++i)
        if (m_expressions[i]->fe_name_crc == nameCrc) matches.Add(i);
    // Returns before the draw: a name without matches doesn't advance the shared generator, and
    // the modulo below never divides by zero.
    if (matches.IsEmpty()) return -1;
    const uint32_t r = g_global_rnd.Rand() & 0x7FFFFFFFu;
    // Picks among the matches, then maps back to an index in the set: with matches 1, 4 and 6 and
    // a draw of 5, 5 % 3 = 2 gives expression 6.
    return matches[int32_t(r % uint32_t(matches.GetCount()))];
}
