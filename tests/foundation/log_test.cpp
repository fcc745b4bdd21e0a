/*
 * Checks that the log entry points pass formatted text, tagged with the entry used, to an
 * installed observer.
 */
#include <gtest/gtest.h>

#include "core/Console.h"
#include "support/LogCapture.h"

TEST(Log, EntryPointsFormatForAnObserverOnly)
{
    LOG("dropped %d", 1);  // no observer: nothing to see, nothing formatted
    tvk::test::LogCapture capture;
    _LOG(1, 2, 3, "Invalid XML file: '%s'", "a.xml");
    Console::Input("queue full (%u)", 16u);
    // Two, not three: the message logged before the capture existed is not delivered to it later.
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_EQ(capture.messages()[0].entry, tvk::LogEntry::Log);
    EXPECT_EQ(capture.messages()[0].text, "Invalid XML file: 'a.xml'");
    EXPECT_EQ(capture.messages()[1].entry, tvk::LogEntry::Console);
    EXPECT_EQ(capture.messages()[1].text, "queue full (16)");
}
