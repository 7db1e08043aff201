#pragma once
// Menus tests: an application that is not started (its widget manager has the focus),
// stepped the way the loop steps it, with scripts loaded from XML text.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationDefinition.h"
#include "animation/Menu.h"
#include "graphics/Image.h"
#include "shell/GameApp.h"
#include "support/TempFolder.h"
#include "widgets/WidgetManager.h"


class MenuApp : public GameApp {
public:
    MenuApp() : GameApp("Tolvane", "v1.0", 1280, 720) {}
    void HandleTypedCode(const std::wstring& code) override { mCodes.push_back(code); }
    // One update and one frame, then what the loop deletes after a step.
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            mWidgetManager->UpdateWidgets();
            mWidgetManager->UpdateWidgetsFrame(1.0f);
            ProcessSafeDeleteList();
        }
    }
    std::vector<std::wstring> mCodes;
};

// A child that counts the updates it got (it pauses with its menu).
class Counter : public Widget {
public:
    void OnUpdate() override { ++mUpdates; }
    int mUpdates = 0;
};

inline bool MouseBlocked(Menu* menu)
{
    return (menu->mFlagsMod.mRemoveFlags & WidgetFlags::AllowMouse) != 0;
}

inline Image* Background(int width, int height)
{
    auto* image = new Image(nullptr, false);
    image->Create(width, height);
    return image;
}

class MenuTest : public testing::Test {
protected:
    MenuTest() { app.mWidgetManager->GotAppFocus(); }
    ~MenuTest() override
    {
        // The scripts outlive every menu that plays them.
        owned.reset();
        gAnimationDefinitionMap().Clear();
    }
    void LoadScripts(const std::string& xml)
    {
        WriteFileBytes(mFolder.File("scripts.xml"), xml);
        AnimationStats stats(false, mFolder.Path() + "/", "scripts.xml");
    }
    Menu* Show(Menu* menu)
    {
        ShowMenu(menu);
        return menu;
    }
    std::unique_ptr<MenuApp> owned = std::make_unique<MenuApp>();
    MenuApp& app = *owned;
    TempFolder mFolder;
};

