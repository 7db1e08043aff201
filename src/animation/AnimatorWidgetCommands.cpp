// Commands on a widget's standing in the tree: removal, visibility, depth and order,
// traversal flags, merging into another object's image, random points, the layer new
// objects go into, and the object switches "time", "define-in" and "when-done".
#include <algorithm>

#include "animation/Animation.h"
#include "animation/Animator.h"
#include "animation/DynamicWidget.h"
#include "animation/ScriptCommands.h"
#include "base/Random.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/VeltoAppBase.h"
#include "widgets/WidgetManager.h"

namespace {

// Changes only the given bit. RunWidgetCommand applies it to the two masks of FlagsMod separately,
// so clearing a bit in mAddFlags withdraws the addition but does not put the bit into
// mRemoveFlags.
void SetFlag(int& flags, int bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}

// Walks up the parents, starting with the widget itself, so a widget counts as inside itself.
// MergeInto relies on that to refuse a merge of an object with itself.
bool IsInside(WidgetContainer* widget, WidgetContainer* container)
{
    for (WidgetContainer* at = widget; at; at = at->mParent)
        if (at == container)
            return true;
    return false;
}

}  // namespace

// The object must not be null: "time" and "when-done" call through it without a test. "define-in"
// does nothing when the object is not an Animation.
void Animator::RunObjectGroupCommand(const ScriptCommand& command, DynamicWidget* object)
{
    switch (command.mCode) {
    case kCommandTime:
        // Without "speed" the value -1 is passed, which DynamicWidget::SetTimeSpeed replaces with
        // its default rate of change. A speed of zero switches at once.
        object->SetTimeSpeed(GetAttributeFloat(L"rate"), GetAttributeFloatOr(L"speed", -1.0f));
        break;
    case kCommandDefineIn:
        if (auto* animation = dynamic_cast<Animation*>(object))
            DefineVariables(command, *animation, L"id");
        break;
    case kCommandWhenDone:
        // Each switch is touched only if its attribute is present, so a command naming just "hide"
        // leaves the other three as earlier commands set them.
        if (HasAttribute(L"remove"))
            object->SetRemoveWhenDone(GetAttributeBool(L"remove"));
        if (HasAttribute(L"hide"))
            object->SetHideWhenDone(GetAttributeBool(L"hide"));
        if (HasAttribute(L"stop-crossfading"))
            object->SetStopCrossfadeWhenDone(GetAttributeBool(L"stop-crossfading"));
        if (HasAttribute(L"stop-recursion"))
            object->SetStopRecursionWhenDone(GetAttributeBool(L"stop-recursion"));
        break;
    default:
        break;
    }
}

// A null widget is ignored, so a command whose object is not there has no effect. The attributes
// are those of the command being run.
void Animator::RunWidgetCommand(Widget* widget, const ScriptCommand& command)
{
    if (!widget)
        return;
    FlagsMod& mod = widget->mFlagsMod;
    switch (command.mCode) {
    case kCommandRemove:
        widget->RemoveSelf();
        break;
    case kCommandShow:
    case kCommandHide:
        widget->SetVisible(command.mCode == kCommandShow);
        break;
    case kCommandEnable:
    case kCommandDisable:
        widget->SetDisabled(command.mCode == kCommandDisable);
        break;
    case kCommandSetDepth:
        // Storing the depth does not move the widget among its siblings; the parent has to sort
        // again. Without a parent the value is just kept.
        widget->mDepth = GetAttributeInt(L"depth");
        if (widget->mParent)
            widget->mParent->SortByDepth();
        break;
    case kCommandBringToFront:
        if (widget->mParent)
            widget->mParent->BringToFront(widget);
        break;
    case kCommandBringToBack:
        if (widget->mParent)
            widget->mParent->SendToBack(widget);
        break;
    case kCommandMerge:
        MergeInto(widget);
        break;
    case kCommandGetPoint:
        GetPoint(widget);
        break;
    case kCommandPick:
        Pick(widget);
        break;
    case kCommandSetPriority:
        widget->mPriority = GetAttributeInt(L"priority");
        break;
    case kCommandBatch:
        SetFlag(mod.mAddFlags, WidgetFlags::Batch, GetAttributeBoolOr(L"enable", true));
        // Passing the present value as the default keeps the earlier batch depth when the command
        // gives none.
        widget->mBatchDepth = GetAttributeIntOr(L"depth", widget->mBatchDepth);
        widget->MarkDirty();
        break;
    case kCommandCrossfade:
        // "disable" wins here: if it is present, "enable" is not read. With neither attribute the
        // command switches crossfading on, since "enable" defaults to true.
        if (HasAttribute(L"disable"))
            SetFlag(mod.mRemoveFlags, WidgetFlags::Crossfade, GetAttributeBool(L"disable"));
        else
            SetFlag(mod.mAddFlags, WidgetFlags::Crossfade, GetAttributeBoolOr(L"enable", true));
        widget->MarkDirty();
        break;
    case kCommandAllowMouse:
        // Unlike crossfade, the two attributes are handled independently, and a command with
        // neither changes nothing.
        if (HasAttribute(L"disable"))
            SetFlag(mod.mRemoveFlags, WidgetFlags::AllowMouse, GetAttributeBool(L"disable"));
        if (HasAttribute(L"enable"))
            SetFlag(mod.mAddFlags, WidgetFlags::AllowMouse, GetAttributeBool(L"enable"));
        break;
    case kCommandMouseVisible:
        widget->mMouseVisible = GetAttributeBool(L"enable");
        break;
    case kCommandSetLayer:
        SetLayer(widget);
        break;
    default:
        break;
    }
}

// Draws the widget and its children into the picture of the object named by "with", at the place
// where they now lie over it, and then removes the widget unless "remove" is false. A missing
// target or a target without an image ends the command early, and the widget stays in the tree.
void Animator::MergeInto(Widget* widget)
{
    DynamicWidget* target = FindObject(L"with");
    // Drawing a widget into itself or into one of its own children has no sound result.
    if (!target || IsInside(target, widget))
        return;
    if (!target->mImage)
        return;
    // The picture may be shared with other users, so the target gets a copy of its own before
    // anything is drawn into it. A target that already owns its image is drawn into directly,
    // which lets several merges add up.
    if (!target->mOwnsImage) {
        Image* copy = gAppBase ? gAppBase->CopyImage(*target->mImage) : nullptr;
        if (!copy)
            return;
        target->mImage = copy;
        // Ownership goes with the copy: the target's destructor, or a later SetImage, deletes it.
        // SetImage is not used for the swap because it would clear this flag.
        target->mOwnsImage = true;
    }
    target->MarkDirty();
    // Drawing costs steps by the size of the picture it fills.
    const int64_t cells =
        int64_t(std::max(target->mImage->mWidth, 0) / 32) * (std::max(target->mImage->mHeight, 0) / 32);
    // A picture of 640 by 480 costs 1 + 20 * 15 = 301 steps, and one narrower than 32 pixels costs
    // 1. The product is formed in 64 bits and capped so that it fits an int.
    ConsumeScriptSteps(static_cast<int>(std::min<int64_t>(1 + cells, 1 << 30)));
    {
        Graphics g(target->mImage);
        FPoint from = widget->MapToAbsolute(0, 0);
        FPoint to = target->MapToAbsolute(0, 0);
        // Moves the origin from the target's corner to the widget's. A widget at 150 over a target
        // at 100 is drawn from 50 within the picture.
        g.Translate(from.mX - to.mX, from.mY - to.mY);
        ModalFlags flags;
        if (widget->mWidgetManager) {
            widget->mWidgetManager->InitModalFlags(flags);
        } else {
            // A widget outside a managed tree has no manager to supply the flags, so the defaults
            // stand in for them.
            flags.mOverFlags = WidgetFlags::Default;
            flags.mUnderFlags = WidgetFlags::Default;
        }
        widget->DrawTree(&flags, &g);
    }
    // What was drawn lives on the device surface: read it back before the surface goes,
    // then let the textures take the new pixels.
    if (target->mImage) {
        target->mImage->ReleaseSurface();
        target->mImage->BitsChanged();
    }
    // Removal comes last, since both the position mapping and the drawing above need the widget
    // still in its place.
    if (GetAttributeBoolOr(L"remove", true))
        widget->RemoveSelf();
}

namespace {

// Up to tries random points of the widget's local rectangle; true on the first the
// hit test accepts. Each try is a step of the script's budget.
bool FindPoint(Widget* widget, int tries, int& x, int& y)
{
    Rect r = widget->GetLocalRect();
    for (int i = 0; i < tries; ++i) {
        // Running out of budget ends the search and is reported like an unsuccessful one.
        if (!ConsumeScriptSteps(1))
            return false;
        x = r.mX + GetRandomInt(r.mWidth);
        y = r.mY + GetRandomInt(r.mHeight);
        if (widget->HitTest(static_cast<float>(x), static_cast<float>(y)))
            return true;
    }
    return false;
}

}  // namespace

// Stores a random point that the widget's hit test accepts in the variables named by "x" and "y".
// When none is found both keep their old values, so a script can tell failure only through
// "found".
void Animator::GetPoint(Widget* widget)
{
    // The clamp bounds the work a script can ask for. Zero or negative tries give no attempt, and
    // the result is "not found".
    int tries = std::clamp(GetAttributeIntOr(L"tries", 100), 0, kMaxScriptTries);
    int x = 0, y = 0;
    bool found = FindPoint(widget, tries, x, y);
    if (found) {
        SetVariableInt(GetRawAttribute(L"x"), x);
        SetVariableInt(GetRawAttribute(L"y"), y);
    }
    if (HasAttribute(L"found"))
        SetVariableInt(GetRawAttribute(L"found"), found ? 1 : 0);
}

// Adds up to "points" new animations at random spots that the widget's hit test accepts, to the
// widget itself or to the object named by "target". A point for which all tries fail is skipped,
// so fewer may appear.
void Animator::Pick(Widget* widget)
{
    WidgetContainer* container = widget;
    FPoint offset{0, 0};
    if (HasAttribute(L"target")) {
        DynamicWidget* target = FindObject(L"target");
        if (!target)
            return;
        container = target;
        FPoint from = widget->MapToAbsolute(0, 0);
        FPoint to = target->MapToAbsolute(0, 0);
        // The points are found in the widget's coordinates, but the children live in the target's.
        // With the widget at 150 and the target at 100, a point at 10 is placed at 60.
        offset = FPoint{from.mX - to.mX, from.mY - to.mY};
    }
    std::wstring name = GetAttribute(L"animation");
    int points = std::clamp(GetAttributeIntOr(L"points", 1), 0, kMaxScriptTries);
    int tries = std::clamp(GetAttributeIntOr(L"tries", 100), 0, kMaxScriptTries);
    // The container lives for this pass: removed widgets are deleted only after it.
    int containerId = widget->mId;
    for (int i = 0; i < points; ++i) {
        int x = 0, y = 0;
        // Checked for every point, because adding a child can run code that removes the widget.
        if (!FindLiveWidget(containerId) || !ConsumeScriptSteps(1))
            break;
        if (!FindPoint(widget, tries, x, y))
            continue;
        auto* child = new AnimationWidget(name, SaturateToInt(x + offset.mX), SaturateToInt(y + offset.mY), true);
        container->AddWidget(child);
    }
}

void Animator::PutInOrder(const ScriptCommand&, bool inFront)
{
    DynamicWidget* first = FindObject(L"id1");
    DynamicWidget* second = FindObject(L"id2");
    // Both must be children of one container to be ordered against each other.
    WidgetContainer* parent = first->mParent;
    if (!parent || second->mParent != parent || first == second)
        return;
    // Only the order of "id1" relative to "id2" is asked for; the parent does the move.
    if (inFront)
        parent->PutInFront(first, second);
    else
        parent->PutBehind(first, second);
}
