// Fuzz target: arbitrary bytes as a shooting target's two files, the handler file before the first
// zero byte and the mark file after it, read into a target of a small world; the target then runs
// its handlers through their states and every mark takes a hit.
#include <cstring>
#include <string_view>

#include "files/XMLClass.h"
#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPartHandler.h"
#include "gameplay/objects/TargetPartMark.h"
#include "gameplay/objects/TargetState.h"
#include "support/LevelFixture.h"
#include "world/World.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const void* zero = size ? std::memchr(data, 0, size) : nullptr;
    const size_t split = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
    XMLClass handlers;
    XMLClass marks;
    const bool handlers_read = handlers.Read(std::string_view(text, split), 0) == 0;
    const bool marks_read =
        split < size && marks.Read(std::string_view(text + split + 1, size - split - 1), 0) == 0;

    tvk::test::ObjectStatics statics;
    World world(true);
    auto* target = new Target();
    target->SetID(1);
    target->setAutoActive(true);
    if (handlers_read && target->ReadBase(handlers)) target->ReadHandlers(handlers);
    if (marks_read) target->ReadMarks(marks);
    world.AddObjectToWorld(target, false);
    target->Initialize();
    for (const auto& [name, state] : target->GetStates()) Require(state->Owner == target && name == state->Name.c_str());
    for (int frame = 0; frame < 4; ++frame) {
        for (TargetPartHandler* handler : target->GetHandlers()) {
            handler->AdvanceTime(0.3f);
            Require(!handler->GetCurrentState() || target->OwnsState(handler->GetCurrentState()));
            for (TargetPartMark* mark : handler->GetMarks()) {
                Require(mark->GetHandler() == handler);
                DamageInfo hit;
                hit.SetImpulse(float(frame) * 400.0f);
                hit.SetHitPosition(VECTOR3(0.0f, 0.5f, 0.0f));
                mark->PointHit(hit, nullptr);
                mark->AdvanceTime(0.1f);
                Require(mark->GetHealth() >= 0 && mark->GetHealth() <= 100);
            }
        }
    }
    target->Reset();
    TargetPartMark::ReleaseHitmaps();
    return 0;
}
