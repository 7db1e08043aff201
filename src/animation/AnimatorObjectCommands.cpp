// The commands that add objects ("add" with a button, image, text or template,
// "add-rect", "play", "overlay"), replace an object's image and move objects or
// script buttons to another parent ("attach"). The property commands and "move" are
// in AnimatorPropertyCommands.cpp, "analyze" in AnimatorAnalyze.cpp.
#include <algorithm>
#include <array>
#include <vector>

#include "animation/Animation.h"
#include "animation/Animator.h"
#include "animation/DynamicWidget.h"
#include "animation/NumericalTextWidget.h"
#include "animation/OverlayAnimation.h"
#include "animation/ScriptCommands.h"
#include "animation/ScriptObjectSupport.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "graphics/Font.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"
#include "widgets/ButtonWidget.h"

namespace {

// Step 6 of the button form: the width a text-only button wraps at when it has none.
constexpr int kUnboundedLabelWidth = 1073741824;

// The walk starts at the widget itself, so a widget counts as inside itself and attaching
// something to itself is refused as well. A null widget is inside nothing.
bool IsInsideOf(WidgetContainer* widget, WidgetContainer* container)
{
    for (WidgetContainer* at = widget; at; at = at->mParent)
        if (at == container)
            return true;
    return false;
}

// Takes a widget out of its parent without deleting it.
void TakeOut(Widget* widget)
{
    if (!widget->mParent)
        return;
    // The flag is lowered just for the removal and then restored, so a later ordinary removal
    // still follows the widget's own setting.
    const bool deleteOnRemove = widget->mDeleteOnRemove;
    widget->mDeleteOnRemove = false;
    widget->mParent->RemoveWidget(widget);
    widget->mDeleteOnRemove = deleteOnRemove;
}

// The offset that turns coordinates inside the container into absolute ones. A widget without a
// parent is treated as already absolute.
FPoint AbsoluteOrigin(WidgetContainer* container)
{
    return container ? container->MapToAbsolute(0, 0) : FPoint{0, 0};
}

}  // namespace

// An empty name gives null without asking the image map, so callers have to cope with an object or
// button that has no image.
Image* ScriptNamedImage(const Animator& animator, std::wstring_view attribute)
{
    const std::wstring& name = animator.GetAttribute(attribute);
    return name.empty() ? nullptr : gImageMap().Get(name);
}

Font* ScriptNamedFont(const Animator& animator, std::wstring_view attribute)
{
    const std::wstring& name = animator.GetAttribute(attribute);
    return FindFont(name);
}

// Gives the number of half sizes to subtract from a position: 0 for the near edge, 1 for the
// centre, 2 for the far edge named by the caller. With a width of 100 that shifts by 0, 50 or 100.
// Unknown words count as the near edge.
int ScriptAlignFactor(const std::wstring& word, const wchar_t* far)
{
    if (word == L"center")
        return 1;
    return word == far ? 2 : 0;
}

int ClampScriptInt(int value)
{
    return std::clamp(value, -kScriptIntLimit, kScriptIntLimit);
}

// The fallback goes through the same clamp as a value read from the script, so the result is
// within the limit either way.
int ScriptInt(const Animator& animator, std::wstring_view attribute, int fallback)
{
    return ClampScriptInt(animator.GetAttributeIntOr(attribute, fallback));
}

// Sizes are checked before anything is allocated; a refused size is logged and gives null. On
// success the caller owns the new image and has to hand it on or delete it.
Image* MakeScriptImage(int width, int height, const wchar_t* command)
{
    if (width < 1 || height < 1 || width > kMaxScriptImageSide || height > kMaxScriptImageSide) {
        Log(FormatString(L"Script %s: an image of %d x %d cannot be made; the object has none", command, width,
                         height));
        return nullptr;
    }
    auto* image = new Image(false);
    image->Create(width, height);
    return image;
}

std::wstring ReplacePlayerName(const std::wstring& text, const std::wstring& name)
{
    if (text.find(L"[player]") == std::wstring::npos)
        return text;
    return ReplaceAll(text, L"[player]", name);
}

std::wstring ReplacePlayerName(const std::wstring& text)
{
    // With no game object the name is empty, so the placeholder disappears from the text instead
    // of being shown.
    return ReplacePlayerName(text, gGameApp ? gGameApp->mPlayerName : std::wstring());
}

// Object and button are the targets already resolved for the command, and either may be null.
// Commands that create something ignore them and read the current command's attributes instead.
void Animator::RunObjectCommand(const ScriptCommand& command, DynamicWidget* object, ScriptButton* button)
{
    switch (command.mCode) {
    case kCommandAdd:
        // The order matters because the forms share attributes: a button may also have an image
        // and a text, and an "add" with both image and text but no button makes an image object.
        if (HasAttribute(L"button"))
            AddScriptButtonObject();
        else if (HasAttribute(L"image"))
            AddImageObject();
        else if (HasAttribute(L"text") || HasAttribute(L"textbox"))
            AddTextObject(ScriptInt(*this, L"text-dy"), ScriptInt(*this, L"padding-bottom"));
        else if (HasAttribute(L"template"))
            AddCountingNumber();
        break;
    case kCommandAddRect:
        AddRectObject();
        break;
    case kCommandPlay:
        PlayChild(command);
        break;
    case kCommandOverlay:
        PlayOverlay(command);
        break;
    case kCommandReplace:
        object->SetImage(ScriptNamedImage(*this, L"image"));
        break;
    case kCommandAttach:
        if (object)
            AttachObject(object);
        else if (button)
            AttachButton(*button);
        break;
    case kCommandAnalyze:
        Analyze(object, button);
        break;
    case kCommandMove:
        // A script button is moved by its own routine, since the property commands work on a
        // DynamicWidget.
        if (button) {
            MoveButton(*button);
            break;
        }
        RunPropertyCommand(command, object);
        break;
    default:
        // A property command whose object could not be found is skipped silently.
        if (object)
            RunPropertyCommand(command, object);
        break;
    }
}

// Builds the widget completely (label, fonts, size, alignment, sounds), then its script record,
// and hands both over at the end. The order inside matters: the size depends on the label and
// fonts, and the alignment depends on the size.
void Animator::AddScriptButtonObject()
{
    const std::wstring type = GetAttribute(L"type");
    const int x = ScriptInt(*this, L"x");
    const int y = ScriptInt(*this, L"y");
    const std::wstring text = GetAttribute(L"text");
    ButtonWidget* widget = nullptr;
    if (HasAttribute(L"image")) {
        widget =
            new ButtonWidget(gLocalizedTextMap().Get(text), x, y, ScriptNamedImage(*this, L"image"),
                             ScriptNamedImage(*this, L"down-image"), ScriptNamedImage(*this, L"over-image"), nullptr);
        widget->mDisabledImage = ScriptNamedImage(*this, L"disabled-image");
    } else if (type == L"menu") {
        widget = gGameApp ? gGameApp->CreateButton(x, y, text) : nullptr;
        // Without the game's standard button there is nothing to record.
        if (!widget)
            return;
    } else {
        widget = new ButtonWidget(x, y, type, text, true);
    }
    WidgetContainer* layer = GetLayer();
    // Nothing owns the widget until it is added to a layer, so it has to be deleted here.
    if (!layer) {
        delete widget;
        return;
    }
    if (HasAttribute(L"font"))
        widget->SetFont(ScriptNamedFont(*this, L"font"));
    static constexpr std::array<const wchar_t*, 3> kStateFonts = {L"font-over", L"font-down", L"font-disabled"};
    // States count from 1 and the table from 0: font-over is state 1 and font-disabled is state 3.
    for (int state = 1; state <= 3; ++state)
        if (HasAttribute(kStateFonts[state - 1]))
            widget->SetStateFont(state, ScriptNamedFont(*this, kStateFonts[state - 1]));
    // The image form has already put the localized text into the label; lookup="false" brings the
    // literal text back. This must precede the measuring below, or the box would fit the wrong
    // text.
    if (!GetAttributeBoolOr(L"lookup", true))
        widget->mLabel = text;

    widget->mLabelWidth = ScriptInt(*this, L"width", widget->mLabelWidth);
    // A variable named after the type, such as "big-margin" for type "big", overrides the width
    // attribute: a widget 200 wide with a margin of 12 wraps its label at 176. The sum is done in
    // double, so a huge margin saturates instead of overflowing.
    if (!type.empty())
        if (const std::wstring* margin = FindVariable(type + L"-margin"))
            widget->mLabelWidth =
                ClampScriptInt(SaturateToInt(static_cast<double>(widget->mWidth) - 2.0 * ConvertToInt(*margin)));

    // With neither a normal nor an over image the label defines the button's box. It is measured
    // with the final font and centred on x: at x 100 a label 61 wide starts at 70. Without a font
    // the box is empty.
    if (!widget->mNormalImage && !widget->mOverImage) {
        Graphics measure;
        measure.SetFont(widget->mFont);
        int widest = 0;
        const int wrapAt = widget->mLabelWidth > 0 ? widget->mLabelWidth : kUnboundedLabelWidth;
        const int height = widget->mFont ? measure.GetWordWrappedHeight(wrapAt, widget->mLabel, &widest) : 0;
        widget->Resize(static_cast<float>(x - widest / 2), widget->mY, widest, height);
    }
    const std::wstring& align = GetAttribute(L"align");
    // A missing align means left. Other words, "center" included, move nothing, so a text-only
    // button keeps the centred box computed above and an image button stays where it was
    // constructed.
    if (!HasAttribute(L"align") || align == L"left")
        widget->Move(static_cast<float>(x), widget->mY);
    else if (align == L"right")
        widget->Move(static_cast<float>(x - widget->mWidth), widget->mY);
    const std::wstring& valign = GetAttribute(L"valign");
    // The shift uses the height set above, and half of it is an integer: a height of 25 moves the
    // button up by 12.
    if (valign == L"center")
        widget->Move(widget->mX, widget->mY - widget->mHeight / 2);
    else if (valign == L"bottom")
        widget->Move(widget->mX, widget->mY - widget->mHeight);

    // The widget's present value serves as the fallback in these lines, so an absent attribute
    // keeps what construction chose.
    widget->mDepth = GetAttributeIntOr(L"depth", widget->mDepth);
    widget->mUseAlphaHitTest = GetAttributeBoolOr(L"check-pixels", widget->mUseAlphaHitTest);
    widget->mLabelOffsetX = GetAttributeIntOr(L"text-offset-x", widget->mLabelOffsetX);
    widget->mLabelOffsetY = GetAttributeIntOr(L"text-offset-y", widget->mLabelOffsetY);
    widget->mHasHandCursor = GetAttributeBoolOr(L"do-finger", widget->mHasHandCursor);
    widget->mPlaySounds = GetAttributeBoolOr(L"sound", widget->mPlaySounds);
    if (HasAttribute(L"sound-down"))
        widget->mClickSound = GetAttributeSound(L"sound-down");
    if (HasAttribute(L"sound-over"))
        widget->mOverSound = GetAttributeSound(L"sound-over");

    ScriptButton record;
    record.mButton = widget;
    record.mId = GetAttribute(L"button");
    record.mHoverScript = GetAttribute(L"hover");
    record.mLeaveScript = GetAttribute(L"leave");
    static constexpr std::array<const wchar_t*, 3> kTargets = {L"launch", L"call", L"action"};
    // The first non-empty target wins and the rest are ignored. The loop number is stored as the
    // kind, so the table must keep the order of ButtonActionKind: with an empty launch and a
    // filled call, kind is 2, kButtonCall. With no target it stays kButtonNone.
    for (int kind = 1; kind <= 3; ++kind) {
        const std::wstring& target = GetAttribute(kTargets[kind - 1]);
        if (target.empty())
            continue;
        record.mTarget = target;
        record.mKind = kind;
        break;
    }
    record.mParameter = GetAttribute(L"parameter");
    record.mObject = GetAttributeInt(L"object");

    // Must be read before the normal image is borrowed as the down image below; afterwards a
    // button with a normal image would seem to have a pressed look of its own.
    const bool hasDown = widget->mDownImage != nullptr;
    widget->mPressedLabelOffsetX = hasDown ? 1 : 0;
    widget->mPressedLabelOffsetY = hasDown ? 1 : 0;
    widget->mPressedImageOffset = GetAttributeIntOr(L"down-button-offset", widget->mPressedImageOffset);
    // By default a button with its own down image acts on release, and one without it acts on
    // press. The "depress" attribute overrides either.
    record.mOnRelease = GetAttributeBoolOr(L"depress", hasDown);
    if (!hasDown)
        widget->mDownImage = widget->mNormalImage;

    // Added first: a parent that is a button listener takes the slot, and the dispatch then replaces it.
    layer->AddWidget(widget);
    AddScriptButton(record);
}

// Registers the object at the plain position first, then shifts it for alignment once the widget's
// size is known. With x 200 and a width of 64, "center" puts the left edge at 168.
void Animator::AddImageObject()
{
    auto* widget = new DynamicWidget(ScriptInt(*this, L"x"), ScriptInt(*this, L"y"), ScriptNamedImage(*this, L"image"),
                                     GetAttributeFloatOr(L"opacity", 1.0f));
    widget->mDepth = GetAttributeInt(L"depth");
    widget->mZ = GetAttributeFloat(L"z");
    RegisterObject(GetAttribute(L"id"), widget);
    if (HasAttribute(L"align") || HasAttribute(L"valign")) {
        const int h = ScriptAlignFactor(GetAttribute(L"align"), L"right");
        const int v = ScriptAlignFactor(GetAttribute(L"valign"), L"bottom");
        // Multiplying before halving keeps the far edge exact for odd sizes: a width of 65 shifts
        // by 65, where halving first would give 64.
        const int x = ScriptInt(*this, L"x") - (widget->mWidth * h) / 2;
        const int y = ScriptInt(*this, L"y") - (widget->mHeight * v) / 2;
        widget->MoveTo(static_cast<float>(x), static_cast<float>(y));
    }
}

void Animator::AddRectObject()
{
    const int width = GetAttributeInt(L"width");
    const int height = GetAttributeInt(L"height");
    // Channels are fractions of 255, so 0.5 becomes 127. Missing colours are 0 and a missing alpha
    // is 1, which makes the default rectangle opaque black.
    auto channel = [this](const wchar_t* name, float fallback) {
        return SaturateToInt(static_cast<double>(GetAttributeFloatOr(name, fallback)) * 255.0);
    };
    // Truncated, not clamped; the pixels take them clamped.
    const Color color(channel(L"red", 0), channel(L"green", 0), channel(L"blue", 0), channel(L"alpha", 1.0f));
    Image* image = MakeScriptImage(width, height, L"add-rect");
    if (image) {
        // Each channel must fit its eight bits, or it would spill into its neighbour when packed:
        // 1.5 becomes 382 and is cut to 255.
        auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
        const uint32_t argb =
            clamp(color.mAlpha) << 24 | clamp(color.mRed) << 16 | clamp(color.mGreen) << 8 | clamp(color.mBlue);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
        image->SetBits(pixels.data(), width, height, true);
        image->BitsChanged();
    }
    // If no image could be made, the sizes count as 0 and alignment shifts nothing. The object is
    // still registered, so later commands can find it by its id.
    const int w = image ? width : 0;
    const int h = image ? height : 0;
    int x = ScriptInt(*this, L"x") - (w * ScriptAlignFactor(GetAttribute(L"align"), L"right")) / 2;
    int y = ScriptInt(*this, L"y") - (h * ScriptAlignFactor(GetAttribute(L"valign"), L"bottom")) / 2;
    auto* widget = new DynamicWidget(x, y, image, GetAttributeFloatOr(L"opacity", 1.0f));
    widget->mDepth = GetAttributeInt(L"depth");
    // This image was made for this one widget, unlike those taken from the image map, so the
    // widget is told that it owns it.
    widget->mOwnsImage = image != nullptr;
    RegisterObject(GetAttribute(L"id"), widget);
}

void Animator::AddCountingNumber()
{
    std::wstring format = GetAttribute(L"template");
    if (!format.empty() && GetAttributeBoolOr(L"lookup", true))
        format = gLocalizedTextMap().Get(format);
    const std::wstring& align = GetAttribute(L"align");
    // Justification runs -1, 0, 1 for left, centre, right, which is not the 0, 1, 2 scale of
    // ScriptAlignFactor; the two must not be exchanged.
    const int justification = align == L"center" ? 0 : align == L"right" ? 1 : -1;
    auto* widget = new NumericalTextWidget(ScriptInt(*this, L"x"), ScriptInt(*this, L"y") - 4, justification,
                                           GetAttribute(L"font"), format, GetAttributeInt(L"integer"),
                                           GetAttributeIntOr(L"speed", 1));
    widget->mDepth = GetAttributeInt(L"depth");
    RegisterObject(GetAttribute(L"id"), widget);
    // Vertical alignment waits until the widget exists, because the shift is taken from its own
    // height: one 30 high moves up by 15 for "center" and by 30 for "bottom".
    if (HasAttribute(L"valign")) {
        const int v = ScriptAlignFactor(GetAttribute(L"valign"), L"bottom");
        widget->Resize(widget->mX, widget->mY - static_cast<float>((widget->mHeight * v) / 2), widget->mWidth,
                       widget->mHeight);
    }
}

// Values are resolved in this script before they are passed: with score="s" and s holding 7, the
// child gets score = 7 and needs no access to s. GetAttribute reads the current command, so the
// command passed in has to be that one.
void Animator::PassVariables(const ScriptCommand& command, Animator& child,
                             std::initializer_list<std::wstring_view> skip)
{
    for (const auto& [name, raw] : command.mAttributes) {
        if (std::find(skip.begin(), skip.end(), std::wstring_view(name)) != skip.end())
            continue;
        child.SetVariableChecked(name, GetAttribute(name));
    }
}

// The child is recorded as running in any case; its reports are subscribed to just when this
// Animator is also an AnimationListener.
void Animator::ListenToChild(AnimationWidget* child)
{
    mRunningChildren[child->mId] = child;
    if (auto* listener = dynamic_cast<AnimationListener*>(this))
        listener->Listen(child);
}

// The layer is checked before the child is created, so an early return leaves nothing to free.
// Listening and variables are set up before the child enters the tree.
void Animator::PlayChild(const ScriptCommand& command)
{
    WidgetContainer* layer = GetLayer();
    if (!layer)
        return;
    auto* child = new AnimationWidget(GetAttribute(L"animation"), GetAttributeInt(L"x"), GetAttributeInt(L"y"), true);
    child->mDepth = GetAttributeInt(L"depth");
    ListenToChild(child);
    if (GetAttributeBool(L"same-layer")) {
        child->mOwnerWidget = layer;
        child->mOwnerWidgetId = mOwnerWidgetId;
        // Entries name objects by id through the live-widget table: one this script
        // loses later is gone for the child too.
        child->mObjects = mObjects;
    }
    PassVariables(command, *child, {L"id", L"animation", L"x", L"y", L"depth", L"same-layer"});
    // A named child goes through RegisterObject like other script objects; an unnamed one is added
    // to the layer directly and cannot be addressed by later commands.
    if (HasAttribute(L"id"))
        RegisterObject(GetAttribute(L"id"), child);
    else
        layer->AddWidget(child);
}

void Animator::PlayOverlay(const ScriptCommand& command)
{
    WidgetContainer* parent = GetPauseOwner();
    // Without a pause owner the overlay goes into this script's own widget; it covers
    // the screen by its own placement either way.
    if (!parent)
        parent = dynamic_cast<WidgetContainer*>(this);
    if (!parent)
        return;
    auto* overlay = new OverlayAnimation(GetAttribute(L"animation"));
    // The overlay does not pass through RegisterObject, because its parent is the pause owner and
    // not the script's layer. The removal watch and the entry under its id are therefore made by
    // hand.
    mDispatch.Watch(overlay);
    ListenToChild(overlay);
    // Just two names are held back, so x, y or depth on an "overlay" command arrive as variables,
    // whereas PlayChild uses them to place the child.
    PassVariables(command, *overlay, {L"id", L"animation"});
    if (HasAttribute(L"id"))
        mObjects.insert_or_assign(GetAttribute(L"id"), ScriptObject{overlay, overlay->mId});
    parent->AddWidget(overlay);
}

// When "to" is present it decides alone: if its object is gone the result is null even if
// "to-button" would match. Both attach routines do nothing on null.
Widget* Animator::FindAttachTarget()
{
    if (HasAttribute(L"to"))
        return FindObject(L"to");
    if (HasAttribute(L"to-button"))
        if (ScriptButton* button = FindButton(GetAttribute(L"to-button")))
            return ScriptButtonWidget(*button);
    return nullptr;
}

void Animator::AttachObject(DynamicWidget* object)
{
    Widget* target = FindAttachTarget();
    // Checked before the object leaves: a target inside the object would take it out of the tree.
    if (!target || IsInsideOf(target, object))
        return;
    const std::wstring name = GetAttribute(L"id");
    // Both origins are taken before the object leaves its parent, since its old place cannot be
    // worked out afterwards.
    const FPoint from = AbsoluteOrigin(object->mParent);
    const FPoint to = AbsoluteOrigin(target);
    TakeOut(object);
    WidgetContainer* layer = mOwnerWidget;
    const int layerId = mOwnerWidgetId;
    // The target becomes the layer just for this registration, which enters the object there under
    // its old name; the script's own layer is then restored, so later objects do not land in the
    // target.
    SetLayer(target);
    RegisterObject(name, object);
    mOwnerWidget = layer;
    mOwnerWidgetId = layerId;
    // The difference of the origins keeps the object still on screen: from a parent at 100 to a
    // target at 30 it shifts by +70.
    object->Move(kKeepValue, kKeepValue, kKeepValue, from.mX - to.mX, from.mY - to.mY, 0, false, 0);
}

void Animator::AttachButton(ScriptButton& button)
{
    Widget* target = FindAttachTarget();
    Widget* widget = ScriptButtonWidget(button);
    if (!target || IsInsideOf(target, widget))
        return;
    // The argument may refer to one of the erased entries, so it must not be used after TakeOut;
    // everything below works from this copy.
    const ScriptButton record = button;  // leaving the parent erases both entries
    const FPoint from = AbsoluteOrigin(widget->mParent);
    const FPoint to = AbsoluteOrigin(target);
    TakeOut(widget);
    target->AddWidget(widget);
    // Leaving cleared the listener and the removal watch: both come back with the entries.
    ScriptButton entry = record;
    // Comes after AddWidget, as in the "add" form, so that the dispatch ends up in the listener
    // slot even if the new parent claims it.
    AttachScriptButton(entry, mDispatch);
    mButtonsByName.insert_or_assign(entry.mId, entry);
    mButtonsById.insert_or_assign(entry.mWidgetId, entry);
    // The same origin correction as for objects, applied to the button's own coordinates: at x 20,
    // from an origin of 100 to one of 30, it ends at 90.
    widget->Move(widget->mX + (from.mX - to.mX), widget->mY + (from.mY - to.mY));
}
