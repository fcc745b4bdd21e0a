// Loads arbitrary bytes (an encoded saved part) as the record of a bot that has targets, a command
// and a trail, then saves the bot again and lets it step, choose a target and cast a ray.
#include "ai/behaviour/AIBotFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::BotWorld world;
    tvk::test::BusyBot busy(world);
    if (tvk::test::LoadBot(busy.bot, part)) {
        tvk::test::SaveBot(busy.bot);
        busy.bot.AdvanceTime(0.1f);
        busy.bot.EvalTargetArray();
        busy.bot.SetBestTargetAsCurrent();
        busy.bot.SetRaycastTargetResult(4);
        busy.bot.GetNextRaycastTarget();
        busy.bot.SetPlayerAsCurrentTarget();
    }
    return 0;
}
