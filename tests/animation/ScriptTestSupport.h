#pragma once
// Script tests: loads a fixture (or an inline script set) into the definition map and
// plays a definition in a tracing AnimationWidget attached to a widget manager with
// no application. The "trace" command appends its resolved "text" to the trace;
// actions that reach the widget append "do:<action>:<parameter>".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "animation/ScriptCommands.h"
#include "support/TempFolder.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

class TracingWidget : public AnimationWidget {
public:
    TracingWidget(const std::wstring& script, std::vector<std::wstring>* trace)
        : AnimationWidget(script, 0, 0, false), mTrace(trace)
    {
    }

    int RunCustomCommand(const ScriptCommand& command) override
    {
        if (command.mName == L"trace") {
            mTrace->push_back(GetAttribute(L"text"));
            return kCommandHandledContinue;
        }
        if (command.mName == L"halt")
            return kCommandHandledStop;
        return kCommandNotHandled;
    }
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int) override
    {
        mTrace->push_back(L"do:" + action + L":" + parameter);
    }
    void OnScriptFinished() override
    {
        ++mFinished;
        AnimationWidget::OnScriptFinished();
    }

    std::vector<std::wstring>* mTrace;
    int mFinished = 0;
};

// Loads script sets and runs them; every definition is dropped again at the end.
class ScriptTest : public ::testing::Test {
protected:
    ~ScriptTest() override
    {
        for (Widget* widget : std::vector<Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()))
            mManager.RemoveWidget(widget);
        {
            WidgetPassScope flush;
        }
        gAnimationDefinitionMap().Clear();
    }

    // The scripts of one XML text (its root element is "animations").
    void LoadScripts(const std::string& xml)
    {
        WriteFileBytes(mFolder.File("scripts.xml"), xml);
        AnimationStats stats(false, mFolder.Path() + "/", "scripts.xml");
    }
    void LoadFixture(const std::string& name)
    {
        AnimationStats stats(false, std::string(TOLVANE_FIXTURES) + "/animation/", name);
    }

    // A tracing widget of the script, attached (which runs the script).
    TracingWidget* Start(const std::wstring& script)
    {
        auto* widget = new TracingWidget(script, &mTrace);
        WidgetPassScope pass;
        mManager.AddWidget(widget);
        return widget;
    }
    void Frames(int count, float steps = 1.0f)
    {
        for (int i = 0; i < count; ++i)
            mManager.UpdateWidgetsFrame(steps);
    }
    std::wstring Trace() const
    {
        std::wstring joined;
        for (const std::wstring& item : mTrace)
            joined += (joined.empty() ? L"" : L" ") + item;
        return joined;
    }

    TempFolder mFolder;
    WidgetManager mManager;
    std::vector<std::wstring> mTrace;
};
