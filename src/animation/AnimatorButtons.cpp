// Where the script engine touches a script button's widget: its listener slot, its
// removal watch and its widget side.
#include "animation/Animator.h"

#include "widgets/ButtonWidget.h"

Widget* ScriptButtonWidget(const ScriptButton& button)
{
    return button.mButton;
}

void AttachScriptButton(ScriptButton& button, AnimatorDispatch& dispatch)
{
    button.mButton->mButtonListener = &dispatch;
    dispatch.Watch(button.mButton);
}

void DetachScriptButton(ScriptButton& button, AnimatorDispatch& dispatch)
{
    if (button.mButton->mButtonListener == &dispatch)
        button.mButton->mButtonListener = nullptr;
}
