#include "game/screens/MyGameApp.h"

#include "animation/AnimationDefinition.h"
#include "widgets/WidgetManager.h"

MyGameApp::MyGameApp() : GameApp("Tolvane", "v1.0", 1280, 720)
{
    mWidgetManager->mLeftButtonOnly = true;
    InstallScriptLoader();
}

MyGameApp::~MyGameApp()
{
    Shutdown();
}
