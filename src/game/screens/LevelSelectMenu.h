#pragma once
// The map of levels: a button per reached level at the points its script gives, the
// player's progress on each, a marker on the selected level and three lines about it.
// The first press on a level selects it, the second opens its intro.

#include <string>
#include <vector>

#include "animation/Menu.h"
#include "graphics/Rect.h"
#include "widgets/RemovalListener.h"

class LevelSelectMenu : public InterpreterMenu {
public:
    LevelSelectMenu();
    ~LevelSelectMenu() override;

    void Draw(Graphics* g) override;
    void ButtonPressed(int id) override;
    int RunCustomCommand(const ScriptCommand& command) override;
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;

    void ShowPoints();
    void SelectLevel(int level);

    struct TextLine {
        int mX = 0;
        int mY = 0;
        std::wstring mFont;
    };

    std::vector<ButtonWidget*> mLevelButtons;
    std::vector<Point> mPoints;
    int mSelectedLevel = -1;
    AnimationWidget* mMarker = nullptr;
    std::wstring mLevelText, mCountryText, mCompleteText;
    TextLine mLevelLine, mCountryLine, mCompleteLine;

private:
    // The marker removes itself when its script ends; it is not moved after that.
    struct MarkerWatch : RemovalListener {
        LevelSelectMenu* mMenu = nullptr;
        void WidgetRemoved(int id) override;
    } mMarkerWatch;
};
