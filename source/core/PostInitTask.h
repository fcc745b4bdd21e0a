// PostInitTask.h: runs the game core's `PostInit` on its own thread.
#pragma once

#include "foundation/Task.h"

class PostInitTask : public Task {
public:
    ~PostInitTask() override { WaitForThreadRelease(); }
    // The game core's PostInit; answers 0.
    uint32_t TaskBody() override;
};
