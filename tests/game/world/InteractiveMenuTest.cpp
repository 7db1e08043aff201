/*
 * Shows four notices through one menu call and reads back the variables of the animation widgets
 * it made: the position in the list, an icon picked from the text, and the text itself.
 */
#include <gtest/gtest.h>

#include "WorldTestSupport.h"

using namespace worldtest;

namespace {

TEST(InteractiveMenu, NoticesGetTheirIndexAndAnIconByTheirText)
{
    WidgetManager manager;
    auto* menu = new TestMenu();
    {
        WidgetPassScope pass;
        manager.AddWidget(menu);
        menu->ShowNotices({L"cannot_afford_worker", L"need_to_hire_worker", L"same_stall_upgrade",
                           L"worker_cannot_afford"});
    }
    std::vector<std::wstring> seen;
    for (Widget* child : menu->mWidgets) {
        auto* notice = dynamic_cast<AnimationWidget*>(child);
        // A child of another type gives a null pointer here, so the test stops before using it.
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->mDepth, 1);
        seen.push_back(*notice->FindVariable(L"index") + L" " + *notice->FindVariable(L"icon") + L" " +
                       *notice->FindVariable(L"message"));
    }
    // Texts 0 and 3 speak of both money and workers, in either order, and get CashBad; WorkerBad
    // is left for the text about hiring alone.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"0 CashBad cannot_afford_worker", L"1 WorkerBad need_to_hire_worker",
                                                L"2 GeneralBad same_stall_upgrade",
                                                L"3 CashBad worker_cannot_afford"}));
    menu->RemoveAction();  // none runs: nothing happens
    WidgetPassScope pass;
    manager.RemoveWidget(menu);
}

}  // namespace
