// Fuzz target: arbitrary bytes as an action point's animation-tree file, read by the point as the
// AI reads it (through a controller that loads every clip but those whose path starts with 'x'),
// with static and with dynamic animations; every node of what was built is then asked both
// choices, and the tree's record is saved and loaded back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ai/behaviour/AIActionPoint.h"
#include "controllers/ControllerActor.h"
#include "support/FileRoots.h"
#include "support/SavedPart.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

class ClipController : public csControllerActor {
public:
    float GetMovementSpeed(int32_t, int32_t, int32_t) const override { return 0.0f; }
    int32_t LoadSpecialAnim(const char* name) override
    {
        return name[0] == 'x' ? -1 : 0x10000 + int32_t(std::strlen(name) % 7);
    }
};

// Both choices of the node and of every node below it; the walk is as deep as the tree may be.
void Ask(AITreeNode& node, int32_t depth)
{
    Require(depth <= AITreeNode::kMaxDepth);
    const AITreeZoneHits hits = {{1, 1}, {2, 3}, {-1, 2}};
    for (int i = 0; i < 3; ++i) {
        AITreeNode* plain = node.ChooseChild();
        Require(!plain || !plain->IsReaction());
        node.ChooseReactionChild(float(i) * 20.0f, hits, 0.1f * float(i) - 0.1f, i);
    }
    for (AITreeNode* child : node.GetChildren()) Ask(*child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvk::test::FileRoots* roots = new tvk::test::FileRoots();
    roots->data().write("ai/trees/fuzz.xml", std::vector<uint8_t>(data, data + size));
    ClipController controller;
    for (bool dynamic : {false, true}) {
        AIActionPoint point;
        point.setDynamicLoad(dynamic);
        point.SetAnimXMLFileName("ai\\trees\\fuzz.xml");
        point.ParseXMLAnims(&controller);
        AIActionPoint::ReleaseXmlAll();
        AITreeNode* root = point.GetRootNode();
        if (!root) continue;
        Ask(*root, 0);
        point.EnableAllNodes(false);
        Require(point.GetActiveTreeAnimationName() != nullptr);

        bool saved_ok = false;
        const tvk::test::SavedPart part =
            tvk::test::SavePart([&](scStream& s) { return root->SaveState(s, point.GetCurrentNode()); }, &saved_ok);
        Require(saved_ok);
        AITreeNode* current = nullptr;
        Require(tvk::test::LoadPart(part, [&](scStream& s) { return root->LoadState(s, &current); }));
        Require(current == point.GetCurrentNode());
    }
    return 0;
}
