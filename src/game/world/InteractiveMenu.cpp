/*
 * Tracks the running action as child widgets come and go, turns texts into notice widgets, and
 * queues calls that must wait until the current widget traversal has unwound. Update and
 * UpdateFrame both drain that queue before handing over to Menu, so whichever comes first runs the
 * waiting calls.
 */
#include "game/world/InteractiveMenu.h"

#include "game/world/Action.h"
#include "shell/Assets.h"
#include "shell/GameApp.h"
#include "shell/VeltoAppBase.h"

InteractiveMenu::InteractiveMenu() : Menu(nullptr, false, false)
{
    mUseTransition = true;
    SetPauseWhenBehind(true);
    if (auto* app = dynamic_cast<GameApp*>(gAppBase))
        app->FadeToMusic(Assets::PickRandomMusic(L"Track"));
}

void InteractiveMenu::AddWidget(Widget* child)
{
    auto* action = dynamic_cast<Action*>(child);
    Menu::AddWidget(child);
    // An action is the running one once it has started. One that refused has left again
    // as it joined (its deletion waits for the pass), and the one running before stays.
    if (action && action->mParent == this)
        mAction = action;
}

void InteractiveMenu::RemoveWidget(Widget* child)
{
    // The pointer is dropped before the base class removes the child, so nothing that the removal
    // sets off still finds it as the running action.
    if (child && child == mAction)
        mAction = nullptr;
    Menu::RemoveWidget(child);
}

void InteractiveMenu::RemoveAction()
{
    if (mAction)
        mAction->RemoveSelf();
}

void InteractiveMenu::ShowNotices(const std::vector<std::wstring>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::wstring& text = texts[i];
        auto* notice = new AnimationWidget(L"add_notice", 0, 0, true);
        notice->SetVariable(L"message", text);
        notice->SetVariableInt(L"index", int(i));
        // The text picks its own icon, and "afford" is tested first: a text holding both "afford"
        // and "worker" gets CashBad. The match is case-sensitive.
        const wchar_t* icon = text.find(L"afford") != std::wstring::npos   ? L"CashBad"
                              : text.find(L"worker") != std::wstring::npos ? L"WorkerBad"
                                                                           : L"GeneralBad";
        notice->SetVariable(L"icon", icon);
        notice->mDepth = 1;
        AddWidget(notice);
    }
}

void InteractiveMenu::CallAfterTraversal(std::function<void()> call)
{
    mDeferredCalls.push_back(std::move(call));
}

void InteractiveMenu::RunDeferredCalls()
{
    // The queue is swapped out before it runs, so a call may queue others without disturbing the
    // vector being walked. The loop picks those up in the same drain, so a call that always queues
    // itself again would never let it end.
    while (!mDeferredCalls.empty()) {
        std::vector<std::function<void()>> calls;
        calls.swap(mDeferredCalls);
        for (auto& call : calls)
            call();
    }
}

void InteractiveMenu::Update()
{
    RunDeferredCalls();
    Menu::Update();
}

void InteractiveMenu::UpdateFrame(float steps)
{
    RunDeferredCalls();
    Menu::UpdateFrame(steps);
}
