/*
 * Drives the in-memory window through injected input, a simulated time and scripted failures,
 * without a real display. Injected records and timer ticks reach the caller's queue only through
 * PumpMessages, whose second argument is the current time.
 */
#include <gtest/gtest.h>

#include "platform/window/FakeWindow.h"

TEST(FakeWindow, DeliversInjectedRecordsAtTheNextPumpThenItsTimerTick)
{
    FakeWindow window;
    ASSERT_TRUE(window.Open({L"Tolvane", 1280, 720, false, WindowPosition{10, 20}}));
    window.StartTimer(0, 10);
    DeferredMessage click;
    click.kind = MessageKind::LeftButtonDown;
    click.x = 5;
    click.y = 6;
    window.Inject(click);
    DeferredMessageQueue queue;
    // The timer started at 0 with an interval of 10, so at time 5 only the click arrives.
    window.PumpMessages(queue, 5);
    ASSERT_EQ(queue.Size(), 1u);
    EXPECT_EQ(queue.Messages()[0].window, window.Id());
    EXPECT_EQ(window.GetPointerPosition(), (WindowPosition{5, 6}));
    window.PumpMessages(queue, 10);
    // The click was never taken, so the tick is the second record.
    ASSERT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.Messages()[1].kind, MessageKind::Timer);
    EXPECT_EQ(window.GetPosition(), (WindowPosition{10, 20}));
}

TEST(FakeWindow, RecordsShowingCursorsAndFailures)
{
    FakeWindow window;
    window.SetFailOpen(true);
    EXPECT_FALSE(window.Open({}));
    EXPECT_FALSE(window.IsOpen());
    window.SetFailOpen(false);
    ASSERT_TRUE(window.Open({}));
    // The refused attempt counts as well.
    EXPECT_EQ(window.OpenCount(), 2);
    window.Show(false);
    EXPECT_TRUE(window.Visible());
    EXPECT_FALSE(window.ActivatedOnShow());

    const uint32_t pixels[4] = {};
    const CursorId cursor = window.CreateImageCursor(pixels, 2, 2, 0, 0, true);
    ASSERT_NE(cursor, 0);
    window.SetImageCursor(cursor);
    EXPECT_EQ(window.Cursor(), FakeWindow::CursorState::Image);
    window.DestroyImageCursor(cursor);
    // Destroying the cursor in use falls back to the default one.
    EXPECT_EQ(window.Cursor(), FakeWindow::CursorState::Default);
    window.SetSystemCursor(SystemCursor::SizeNS);
    EXPECT_EQ(window.CurrentSystemCursor(), SystemCursor::SizeNS);
    window.HideCursor();
    EXPECT_EQ(window.Cursor(), FakeWindow::CursorState::Hidden);
    window.RequestRepaint();
    EXPECT_TRUE(window.TakeRepaintRequest());
    // Taking the request clears it, so one repaint request is answered once.
    EXPECT_FALSE(window.TakeRepaintRequest());
}
