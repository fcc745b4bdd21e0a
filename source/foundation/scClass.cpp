/*
 * Gives the root's default answers, refusing events and listing no processes, and hands saving and
 * loading to the stream's object table.
 */
#include "foundation/scClass.h"

#include "foundation/scStream.h"

bool scClass::OnEvent(const char*, scClass*) { return false; }

bool scClass::IsEventHandled(const char*) { return false; }

bool scClass::GetScriptName(char*) const { return false; }

void scClass::Lock() {}

void scClass::Unlock() {}

void scClass::scCreate() {}

// Needs an object made with new; the virtual destructor runs the derived one, and the pointer is
// dead afterwards.
void scClass::scRelease() { delete this; }

bool scClass::SaveState(scStream& stream) { return stream.StoreObject(this); }

bool scClass::LoadState(scStream& stream) { return stream.RestoreObject(this); }

bool scClass::ShouldSave() const { return true; }

int scClass::GetProcessCount() const { return 0; }

scProcess* scClass::GetProcess(int) const { return nullptr; }

int scClass::GetProcessIndex(const scProcess*) const { return -1; }

bool scClass::DynamicType(uint32_t typeId) const { return typeId == TYPE_ID; }
