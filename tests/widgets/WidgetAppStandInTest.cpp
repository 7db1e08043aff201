// Without an application the widgets still run: the stand-in records the sounds asked
// for, keeps its own clipboard and has no caret.
#include <gtest/gtest.h>

#include "graphics/FixedFont.h"
#include "platform/window/VirtualKeys.h"
#include "resources/AssetIds.h"
#include "widgets/ButtonWidget.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

// Runs a button and a text field under a manager with no application object created, then reads
// back what was recorded: the sound of the mouse entering the button and the copied text. The
// record is shared global state held by reference, so it is reset first and can still be read
// after the manager is gone.
TEST(WidgetAppStandIn, RecordsSoundsAndKeepsItsOwnClipboard)
{
    StandaloneAppRecord& record = GetStandaloneAppRecord();
    record = StandaloneAppRecord{};
    gSoundMap().Set(L"Highlight", 41);
    {
        WidgetManager manager;
        manager.SetMouseRects(Rect(0, 0, 200, 100), Rect(0, 0, 200, 100));
        auto* button = new ButtonWidget(L"", 50, 0, nullptr, nullptr, nullptr, nullptr);
        button->Resize(0, 0, 40, 20);
        manager.AddWidget(button);
        manager.MouseMove(10, 10);

        FixedFont font;
        auto* field = new EditWidget(nullptr);
        field->Resize(0, 50, 100, 20);
        field->SetFont(&font);
        manager.AddWidget(field);
        manager.SetFocus(field);
        for (wchar_t ch : std::wstring(L"\u00e9a"))
            manager.KeyChar(ch);
        // Shift with Home selects back to the start, character 3 copies, End drops the selection
        // and character 22 pastes, so two characters become four.
        manager.KeyDown(VirtualKey::Shift);
        manager.KeyDown(VirtualKey::Home);
        manager.KeyUp(VirtualKey::Shift);
        manager.KeyChar(3);
        manager.KeyDown(VirtualKey::End);
        manager.KeyChar(22);
        EXPECT_EQ(field->mText, L"\u00e9a\u00e9a");
    }
    EXPECT_EQ(record.mDirectSamples, std::vector<int>{41});
    // The literal is split because the hex escape would otherwise take the a as one more digit.
    EXPECT_EQ(record.mClipboard, "\xe9"
                                 "a");
    EXPECT_FALSE(GetWidgetApp()->IsTabletPC());
    gSoundMap().Erase(L"Highlight");
}

}  // namespace
