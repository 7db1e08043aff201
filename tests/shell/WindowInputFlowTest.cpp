/*
 * Pushes native events into the real SDL queue, lets the window pump them into a message queue,
 * and checks what comes out. One test drains that queue through the translator and compares the
 * inputs by index; the other looks at the raw messages. The time is an argument of PumpMessages,
 * so timer ticks fall due without any waiting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/sdl/SdlWindow.h"
#include "shell/DeferredInput.h"

namespace {

// Native events through the real SDL queue, the window's pump and the loop's
// translation, as the application object will run them.
class WindowInputFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WindowOptions options;
        options.clientWidth = 320;
        options.clientHeight = 240;
        ASSERT_TRUE(window.Open(options));
        // Opening the window may queue events of its own, which would shift the inputs that the
        // tests check by index.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void Push(SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    std::vector<DeferredInput> Drain()
    {
        std::vector<DeferredInput> inputs;
        while (auto message = queue.Take()) {
            const DeferredInput input = translator.Translate(*message);
            // Messages that translate to nothing are dropped, so an index into the result counts
            // real inputs only.
            if (input.action != DeferredInput::Action::None)
                inputs.push_back(input);
        }
        return inputs;
    }

    SdlWindow window;
    DeferredMessageQueue queue;
    DeferredMessageTranslator translator;
};

}  // namespace

TEST_F(WindowInputFlowTest, PasteKeysTextAndARightDoubleClickReachTheLoopInOrder)
{
    using Action = DeferredInput::Action;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = window.Id();
    key.key.keysym.sym = SDLK_v;
    key.key.keysym.scancode = SDL_SCANCODE_V;
    key.key.keysym.mod = KMOD_RCTRL;
    Push(key);
    key.type = SDL_KEYUP;
    Push(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window.Id();
    SDL_strlcpy(text.text.text, "\xF0\x9F\x8E\xAA", sizeof(text.text.text));  // one character beyond 16 bits
    Push(text);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = window.Id();
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.clicks = 2;
    click.button.x = 17;
    click.button.y = 29;
    Push(click);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window.Id();
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1.0f;
    Push(wheel);

    window.StartTimer(0, 10);
    window.PumpMessages(queue, 10);
    const std::vector<DeferredInput> inputs = Drain();
    // Five events and one tick make seven inputs, because Ctrl+V gives a KeyDown and also the
    // control character 22, V being the 22nd letter. The assertion ends the test on a wrong size,
    // before the indexing below.
    ASSERT_EQ(inputs.size(), 7u);
    EXPECT_EQ(inputs[0].action, Action::KeyDown);
    EXPECT_EQ(inputs[0].key, 'V');
    EXPECT_EQ(inputs[1].action, Action::Char);
    EXPECT_EQ(inputs[1].character, 22);
    EXPECT_EQ(inputs[2].action, Action::KeyUp);
    EXPECT_EQ(inputs[3].action, Action::Char);
    EXPECT_EQ(inputs[3].character, static_cast<wchar_t>(0x1F3AA));
    EXPECT_EQ(inputs[4].action, Action::MouseDown);
    EXPECT_EQ(inputs[4].clickCount, -2);
    EXPECT_EQ(inputs[4].x, 17);
    EXPECT_EQ(inputs[5].action, Action::MouseWheel);
    EXPECT_EQ(inputs[5].wheelDelta, -1);
    EXPECT_EQ(inputs[6].action, Action::Timer);  // the tick comes after the waiting input
}

TEST_F(WindowInputFlowTest, TimerTicksWaitingUnreadMakeOneRecordAndACloseEndsTheQueue)
{
    window.StartTimer(0, 10);
    // Nothing takes messages between these pumps, so the ticks at 20 and 30 find the first one
    // still waiting.
    window.PumpMessages(queue, 10);
    window.PumpMessages(queue, 20);
    window.PumpMessages(queue, 30);
    EXPECT_EQ(queue.Size(), 1u);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = window.Id();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window.Id();
    Push(motion);
    // The two messages are the waiting tick and the close: the tick at 40 adds no record, and
    // neither does the motion pushed after the close.
    window.PumpMessages(queue, 40);
    ASSERT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.Messages().back().kind, MessageKind::Close);
}
