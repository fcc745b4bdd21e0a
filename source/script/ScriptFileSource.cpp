/*
 * Holds one global pointer to the current script file source, without owning it.
 */
#include "script/ScriptFileSource.h"

namespace tvk {
namespace {
ScriptFileSource* g_source = nullptr;
}  // namespace

void SetScriptFileSource(ScriptFileSource* source) { g_source = source; }

ScriptFileSource* GetScriptFileSource() { return g_source; }

}  // namespace tvk
