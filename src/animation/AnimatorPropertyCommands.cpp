// The property commands of objects: "set", "change", "propel", "oscillate", "clamp"
// over comma lists of property names, the single-operation commands of motion, fades,
// frames, masks, clipping, blending, shaders and idle effects, and "move" of a
// script button.
#include <cmath>
#include <vector>

#include "animation/Animator.h"
#include "animation/DynamicWidget.h"
#include "animation/EasingCurve.h"
#include "animation/ScriptCommands.h"
#include "animation/ScriptObjectSupport.h"
#include "base/Log.h"
#include "base/Random.h"
#include "base/StringUtils.h"
#include "graphics/ShaderProgram.h"
#include "shell/VeltoAppBase.h"
#include "widgets/ButtonWidget.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Stands in for a bound that RunClamp was not given: with only "min" present, each upper bound is
// 1e20 and the range stays open at the top.
constexpr float kNoLimit = 1e20f;

// The fields of the command's "property" list, in order; an unknown name keeps its
// place as null.
struct PropertyList {
    // Runs parallel to mFields, so index i means the same property in both and in the value lists.
    // AlignValues needs the names to find "x" and "y".
    std::vector<std::wstring> mNames;
    // Null entries have to be skipped before a write, but the index still moves on: with
    // "x,bogus,y" and the values "1,2,3", y gets 3 and not 2.
    std::vector<float*> mFields;
    // One known transform property is enough to set this for the whole command.
    bool mTransform = false;
};

// Resolves names to pointers handed out by the object, so later writes through the list change the
// object directly, and the list must not outlive it.
PropertyList CollectProperties(const Animator& a, DynamicWidget* object)
{
    PropertyList list;
    list.mNames = a.SplitCommaList(L"property", true);
    for (const std::wstring& name : list.mNames) {
        bool transform = false;
        float* field = object->GetProperty(name, &transform);
        // An unknown name cannot raise the flag, since the flag counts only together with a field.
        if (field && transform)
            list.mTransform = true;
        list.mFields.push_back(field);
    }
    return list;
}

// The result may be shorter than the property list, or empty. Callers spread it with Fill or
// Filled; RunSet and RunChange take an empty list to mean that the attribute was not given.
std::vector<float> FloatList(const Animator& a, std::wstring_view name)
{
    std::vector<float> values;
    for (const std::wstring& item : a.SplitCommaList(name, false))
        values.push_back(ConvertToFloat(item));
    return values;
}

// The fill rule: the last value given stands for the rest, 0 for an empty list.
float Fill(const std::vector<float>& values, size_t i)
{
    // back() on an empty vector is undefined, so the empty list has to be answered first.
    if (values.empty())
        return 0;
    // With the values "5,7" and four properties, the indexes 0 to 3 give 5, 7, 7, 7.
    return i < values.size() ? values[i] : values.back();
}

// "align" matched item by item to the properties: "x" and "y" take off half or all of the size.
void AlignValues(const Animator& a, const DynamicWidget* object, const PropertyList& list, std::vector<float>& values)
{
    if (!a.HasAttribute(L"align"))
        return;
    std::vector<std::wstring> words = a.SplitCommaList(L"align", false);
    // The fill rule does not apply to the words: a property past the last one is left alone. The
    // values must hold an entry for each name, which the callers ensure by passing the result of
    // Filled.
    for (size_t i = 0; i < words.size() && i < list.mNames.size(); ++i) {
        // For a width of 100, a factor of 1 takes off 50 and a factor of 2 takes off 100. Pairing
        // is by position, so with the properties "opacity,x" the word for x has to come second.
        if (list.mNames[i] == L"x")
            values[i] -= static_cast<float>((object->mWidth * ScriptAlignFactor(words[i], L"right")) / 2);
        if (list.mNames[i] == L"y")
            values[i] -= static_cast<float>((object->mHeight * ScriptAlignFactor(words[i], L"bottom")) / 2);
    }
}

// The values of every property by the fill rule.
std::vector<float> Filled(const std::vector<float>& values, size_t count)
{
    // Sized up front, so even an empty source list yields count zeros that can be indexed.
    std::vector<float> filled(count);
    for (size_t i = 0; i < count; ++i)
        filled[i] = Fill(values, i);
    return filled;
}

// The two components of an angle in degrees times an amplitude, in single precision.
void AngleComponents(float degrees, float amplitude, float* x, float* y)
{
    // 0 degrees with amplitude 10 gives x 10 and y 0; 90 degrees gives y 10 and an x that is 0
    // only within rounding.
    const float radians = static_cast<float>(degrees * kPi / 180.0);
    *x = std::cos(radians) * amplitude;
    *y = std::sin(radians) * amplitude;
}

// The amplitudes of "propel"/"oscillate": the angle's two components, else the list.
std::vector<float> Amplitudes(const Animator& a, const wchar_t* listName, size_t count)
{
    // "angle" takes precedence: once it is present the named list is not read, and "amplitude" is
    // taken as one number for the length of the vector.
    if (!a.HasAttribute(L"angle"))
        return Filled(FloatList(a, listName), count);
    float x = 0, y = 0;
    AngleComponents(a.GetAttributeFloat(L"angle"), a.GetAttributeFloat(L"amplitude"), &x, &y);
    // The components go by position and not by name: the first property gets the cosine part, the
    // second the sine part, the rest stay at 0. The count tests keep the writes inside a list of
    // one or no properties.
    std::vector<float> values(count, 0.0f);
    if (count > 0)
        values[0] = x;
    if (count > 1)
        values[1] = y;
    return values;
}

// An unknown name is logged and gives null. RunChange and RunPropel pass that null on as it is, so
// the animation and motion classes have to accept a missing curve.
EasingCurve* CommandCurve(Animator& a)
{
    const std::wstring name = a.GetAttribute(L"curve");
    EasingCurve* curve = a.ParseCurve(name);
    if (!curve)
        Log(L"Script curve \"" + name + L"\" is unknown; the change steps as linear");
    return curve;
}

// The int result drops a fraction: size 101 with a factor of 1 gives 50. Callers subtract it from
// a coordinate and name "right" or "bottom" as the word that takes the whole size.
int AlignOffset(const std::wstring& word, int size, const wchar_t* far)
{
    return (size * ScriptAlignFactor(word, far)) / 2;
}

// Any word outside these three gives 1, so a misspelt direction is not reported.
int CycleDirection(const std::wstring& word)
{
    if (word == L"back")
        return -1;
    if (word == L"both")
        return 0;
    if (word == L"random")
        return 2;
    return 1;
}

// -2 is possible only with withRandom. RunPropertyCommand asks for it when fading in and out but
// not when scaling in and out, where "random" gives 0 like an unknown word.
int StartCode(const std::wstring& word, bool withRandom)
{
    if (word == L"top")
        return 1;
    if (word == L"bottom")
        return -1;
    if (withRandom && word == L"random")
        return -2;
    return 0;
}

// An unknown word gives 0, which is not the same request as "none" with its 7.
int BlendMode(const std::wstring& word)
{
    static const struct {
        const wchar_t* mWord;
        int mMode;
    } kModes[] = {{L"additive", 1},  {L"multiply", 2},    {L"overlay", 3},
                  {L"softlight", 4}, {L"subtractive", 5}, {L"none", 7}};
    for (const auto& mode : kModes)
        if (word == mode.mWord)
            return mode.mMode;
    return 0;
}

// One given component replaces the whole axis; the others are read from the command and not kept
// from the object. With none given, the axis set by an earlier command stays in force.
void SetAxisIfGiven(const Animator& a, DynamicWidget* object)
{
    if (a.HasAttribute(L"x") || a.HasAttribute(L"y") || a.HasAttribute(L"z"))
        object->SetRotationAxis(a.GetAttributeFloat(L"x"), a.GetAttributeFloat(L"y"), a.GetAttributeFloat(L"z"));
}

// "value" writes absolute numbers and wins over "offset", which adds to the current ones. With
// neither, the fields keep their values, but the modifiers are still cycled and the object is
// marked dirty.
void RunSet(Animator& a, DynamicWidget* object)
{
    PropertyList list = CollectProperties(a, object);
    // The modifiers have to come off before the fields are written and go back on afterwards.
    // Writing over modified fields would mix their contribution into the new base value.
    object->UnapplyModifiers();
    std::vector<float> values = FloatList(a, L"value");
    if (!values.empty()) {
        std::vector<float> filled = Filled(values, list.mFields.size());
        // Only absolute values are aligned. An offset is a distance, so the size of the object has
        // no part in it.
        AlignValues(a, object, list, filled);
        for (size_t i = 0; i < list.mFields.size(); ++i)
            if (list.mFields[i])
                *list.mFields[i] = filled[i];
    } else {
        std::vector<float> offsets = FloatList(a, L"offset");
        if (!offsets.empty())
            for (size_t i = 0; i < list.mFields.size(); ++i)
                if (list.mFields[i])
                    *list.mFields[i] += Fill(offsets, i);
    }
    object->ApplyModifiers(0);
    // The fields were written through raw pointers, so no setter has noted the change and both
    // flags must be raised here.
    if (list.mTransform)
        object->mTransformDirty = true;
    object->MarkDirty();
}

// Writes the optional start values at once, then builds an animation from the current values to
// the targets. "end" wins over "offset"; with neither, Fill gives 0 and each property is animated
// to the value it already has.
void RunChange(Animator& a, DynamicWidget* object)
{
    PropertyList list = CollectProperties(a, object);
    const size_t count = list.mFields.size();
    object->UnapplyModifiers();
    std::vector<float> starts = FloatList(a, L"start");
    if (!starts.empty())
        for (size_t i = 0; i < count; ++i)
            if (list.mFields[i])
                *list.mFields[i] = Fill(starts, i);
    object->ApplyModifiers(0);
    std::vector<float> ends = FloatList(a, L"end");
    // Entries for unknown names stay unused; they only keep the indexes in step with the property
    // list.
    std::vector<float> targets(count, 0.0f);
    if (!ends.empty()) {
        targets = Filled(ends, count);
        AlignValues(a, object, list, targets);
    } else {
        // Start and target come from the same reading of the field, so an offset of 10 is a travel
        // of 10 from wherever the property stands: a field at 35 goes to 45.
        std::vector<float> offsets = FloatList(a, L"offset");
        for (size_t i = 0; i < count; ++i)
            if (list.mFields[i])
                targets[i] = *list.mFields[i] + Fill(offsets, i);
    }
    // Unknown names are dropped here, so indexes into this list no longer match the command's
    // lists. Each target therefore has to be picked up in the same step.
    std::vector<AnimatedProperty> properties;
    for (size_t i = 0; i < count; ++i)
        if (list.mFields[i])
            properties.push_back(AnimatedProperty{list.mFields[i], *list.mFields[i], targets[i]});
    EasingCurve* curve = CommandCurve(a);
    object->AddAnimation(
        new PropertyAnimation(a.GetAttributeFloatOr(L"time", 50.0f), std::move(properties), curve, list.mTransform));
}

// Leaves the fields untouched and only registers a motion on the object. Without an "angle" the
// speeds come from the "velocity" list by the fill rule, so one number serves each listed
// property.
void RunPropel(Animator& a, DynamicWidget* object)
{
    PropertyList list = CollectProperties(a, object);
    std::vector<float> velocities = Amplitudes(a, L"velocity", list.mFields.size());
    std::vector<PropertyAmplitude> amplitudes;
    for (size_t i = 0; i < list.mFields.size(); ++i)
        if (list.mFields[i])
            amplitudes.push_back(PropertyAmplitude{list.mFields[i], velocities[i]});
    EasingCurve* curve = CommandCurve(a);
    object->AddMotion(new PropertyMotion(a.GetAttributeFloatOr(L"curve-speed", 0.01f), a.GetAttributeFloat(L"timer"),
                                         curve, std::move(amplitudes), list.mTransform));
}

// Settles a starting phase and a wave shape, then registers the oscillation under the name in
// "oscillation", the same attribute the stop command looks it up by.
void RunOscillate(Animator& a, DynamicWidget* object)
{
    PropertyList list = CollectProperties(a, object);
    std::vector<float> values = Amplitudes(a, L"amplitude", list.mFields.size());
    std::vector<PropertyAmplitude> amplitudes;
    for (size_t i = 0; i < list.mFields.size(); ++i)
        if (list.mFields[i])
            amplitudes.push_back(PropertyAmplitude{list.mFields[i], values[i]});
    // An explicit "timer" is the phase itself and shuts out the "start" word, even when it is 0.
    const bool hasTimer = a.HasAttribute(L"timer");
    double phase = 0;
    if (hasTimer) {
        phase = a.GetAttributeFloat(L"timer");
    } else {
        // The numbers fit a phase counted in whole cycles: sin(2π · 0.25) is 1 and sin(2π · 0.75)
        // is -1. Any other word leaves the phase at 0.
        const std::wstring& start = a.GetAttribute(L"start");
        if (start == L"top")
            phase = 0.25;
        else if (start == L"bottom")
            phase = 0.75;
        else if (start == L"random")
            phase = GetRandomDouble(100);
    }
    // The curve name picks a wave here and does not go through CommandCurve, so an unknown name
    // silently gives the sine.
    const std::wstring& curveName = a.GetAttribute(L"curve");
    OscillatingCurve* wave = nullptr;
    if (curveName == L"zig-zag") {
        wave = new ZigZagWave();
    } else if (curveName == L"noise") {
        wave = new NoiseWave();
        // Noise without a timer draws its own phase, which replaces whatever the "start" word has
        // chosen above.
        if (!hasTimer)
            phase = GetRandomInt(100);
    } else {
        wave = new SineWave();
    }
    object->Oscillate(new PropertyOscillation(object, a.GetAttribute(L"oscillation"),
                                              a.GetAttributeFloatOr(L"rate", 200.0f), phase, wave, list.mTransform,
                                              std::move(amplitudes)));
}

// Registers a range for each known property under the name in "clamp", which the stop command uses
// again.
void RunClamp(Animator& a, DynamicWidget* object)
{
    PropertyList list = CollectProperties(a, object);
    const size_t count = list.mFields.size();
    // Presence is tested first because Filled turns an empty list into zeros, and a missing "min"
    // would then hold the values at 0 or above. With min "0,10" and three properties the bounds
    // are 0, 10, 10.
    std::vector<float> mins =
        a.HasAttribute(L"min") ? Filled(FloatList(a, L"min"), count) : std::vector<float>(count, -kNoLimit);
    std::vector<float> maxs =
        a.HasAttribute(L"max") ? Filled(FloatList(a, L"max"), count) : std::vector<float>(count, kNoLimit);
    std::vector<ClampedProperty> ranges;
    for (size_t i = 0; i < count; ++i)
        if (list.mFields[i])
            ranges.push_back(ClampedProperty{list.mFields[i], mins[i], maxs[i]});
    object->Clamp(new PropertyClamp(object, a.GetAttribute(L"clamp"), list.mTransform, std::move(ranges)));
}

// Hands the command over to DynamicWidget::Move, with kKeepValue in place of each coordinate that
// was not given.
void RunMove(Animator& a, DynamicWidget* object)
{
    float x = a.GetAttributeFloatOr(L"x", kKeepValue);
    float y = a.GetAttributeFloatOr(L"y", kKeepValue);
    // Only a given coordinate is aligned: the keep value stays the keep value.
    if (a.HasAttribute(L"x"))
        x -= static_cast<float>(AlignOffset(a.GetAttribute(L"align"), object->mWidth, L"right"));
    if (a.HasAttribute(L"y"))
        y -= static_cast<float>(AlignOffset(a.GetAttribute(L"valign"), object->mHeight, L"bottom"));
    // The offsets travel separately because adding them here would spoil the keep value of a
    // missing coordinate.
    object->Move(x, y, a.GetAttributeFloatOr(L"z", kKeepValue), a.GetAttributeFloat(L"dx"), a.GetAttributeFloat(L"dy"),
                 a.GetAttributeFloat(L"dz"), false, a.GetAttributeFloatOr(L"speed", -1.0f));
}

// Works out a full end point, with the object's own position standing in for a missing coordinate,
// so unlike in RunMove the offsets can be added directly.
void RunArc(Animator& a, DynamicWidget* object)
{
    // The alignment also applies to the defaulted coordinate: an object at 200 with a width of 80
    // and "right" gives 120 before "dx".
    float x = a.GetAttributeFloatOr(L"x", object->mX) -
              static_cast<float>(AlignOffset(a.GetAttribute(L"align"), object->mWidth, L"right"));
    float y = a.GetAttributeFloatOr(L"y", object->mY) -
              static_cast<float>(AlignOffset(a.GetAttribute(L"valign"), object->mHeight, L"bottom"));
    // A plain cast of a float outside the int range is undefined, hence the conversion through
    // SaturateToInt.
    object->Arc(SaturateToInt(x + a.GetAttributeFloat(L"dx")), SaturateToInt(y + a.GetAttributeFloat(L"dy")),
                a.GetAttributeInt(L"time"), a.GetAttributeInt(L"max-dy"), a.GetAttributeInt(L"min-dy"));
}

// Finds the fixed point of the shear relative to the middle of the object, then passes it on with
// the amounts. An explicit offset beats the alignment word on each axis separately.
void RunShear(Animator& a, DynamicWidget* object)
{
    const float width = static_cast<float>(object->mWidth);
    const float height = static_cast<float>(object->mHeight);
    float cx = 0;
    if (a.HasAttribute(L"x-offset")) {
        // The script measures from the left edge, the shear from the middle: with a width of 100,
        // an offset of 0 becomes -50, the same as "left", and 100 becomes 50.
        cx = a.GetAttributeFloat(L"x-offset") - static_cast<float>(object->mWidth / 2);
    } else {
        const std::wstring& align = a.GetAttribute(L"align");
        if (align == L"left")
            cx = -width * 0.5f;
        if (align == L"right")
            cx = width * 0.5f;
    }
    float cy = 0;
    if (a.HasAttribute(L"y-offset")) {
        cy = a.GetAttributeFloat(L"y-offset") - static_cast<float>(object->mHeight / 2);
    } else {
        // Words other than "top" and "bottom" leave cy at 0, the middle.
        const std::wstring& valign = a.GetAttribute(L"valign");
        if (valign == L"top")
            cy = -height * 0.5f;
        if (valign == L"bottom")
            cy = height * 0.5f;
    }
    object->Shear(a.GetAttributeFloatOr(L"x", kKeepValue), a.GetAttributeFloatOr(L"y", kKeepValue), cx, cy,
                  a.GetAttributeFloatOr(L"speed", -1.0f), a.GetAttributeFloat(L"accel"),
                  a.GetAttributeFloatOr(L"decay", 1.0f));
}

// The extent is given either as a length with an angle or as separate width and height;
// "amplitude" decides which pair is read.
void RunBob(Animator& a, DynamicWidget* object)
{
    float ex = 0, ey = 0;
    if (a.HasAttribute(L"amplitude")) {
        AngleComponents(a.GetAttributeFloat(L"angle"), a.GetAttributeFloat(L"amplitude"), &ex, &ey);
    } else {
        ex = a.GetAttributeFloat(L"width");
        ey = a.GetAttributeFloat(L"height");
    }
    // The presence of "timer" wins over "rand", even with a timer of 0. So a command with both
    // gets mode 2, and the random mode needs the timer left out.
    const int mode = a.HasAttribute(L"timer") ? 2 : a.GetAttributeBool(L"rand") ? 1 : 0;
    object->Bob(a.GetAttributeInt(L"index"), ex, ey, a.GetAttributeFloat(L"speed"), mode, a.GetAttributeFloat(L"timer"),
                a.GetAttributeBool(L"same-pos"));
}

// "float-ptr" wins over "float". The handle is stored on the object and needs no shader yet, while
// a plain number goes straight to the shader and is dropped if the object has none.
void RunShaderConstant(Animator& a, DynamicWidget* object)
{
    const std::string name = NarrowString(a.GetAttribute(L"name"));
    if (a.HasAttribute(L"float-ptr")) {
        // A handle, never an address: read at each draw while it lives.
        object->mShaderConstantHandles[name] = a.GetAttributeInt(L"float-ptr");
    } else if (a.HasAttribute(L"float") && object->mShader) {
        object->mShader->SetFloat(name, a.GetAttributeFloat(L"float"));
    }
}

}  // namespace

// The object is used without a null test, so callers must have found it first. The command
// supplies only its code; the attributes come through the animator's own getters. Codes without a
// case here do nothing.
void Animator::RunPropertyCommand(const ScriptCommand& command, DynamicWidget* object)
{
    Animator& a = *this;
    switch (command.mCode) {
    case kCommandSet:
        RunSet(a, object);
        break;
    case kCommandChange:
        RunChange(a, object);
        break;
    case kCommandPropel:
        RunPropel(a, object);
        break;
    case kCommandOscillate:
        RunOscillate(a, object);
        break;
    case kCommandClamp:
        RunClamp(a, object);
        break;
    case kCommandStopOscillation:
        // The stop commands undo by default; a script has to say "undo" false to opt out.
        object->StopOscillation(GetAttribute(L"oscillation"), GetAttributeBoolOr(L"undo", true));
        break;
    case kCommandStopOscillations:
        object->StopOscillations(GetAttributeBoolOr(L"undo", true));
        break;
    case kCommandStopClamp:
        object->StopClamp(GetAttribute(L"clamp"), GetAttributeBoolOr(L"undo", true));
        break;
    case kCommandStopClamps:
        object->StopClamps(GetAttributeBoolOr(L"undo", true));
        break;
    case kCommandMove:
        RunMove(a, object);
        break;
    case kCommandArc:
        RunArc(a, object);
        break;
    case kCommandRotate:
        // The axis has to be in place before the rotation starts on it.
        SetAxisIfGiven(a, object);
        object->RotateTo(GetAttributeFloat(L"angle"), GetAttributeFloatOr(L"speed", -1.0f));
        break;
    case kCommandSpin:
        SetAxisIfGiven(a, object);
        object->Spin(GetAttributeFloat(L"velocity"));
        break;
    case kCommandRotationAxis:
        object->SetRotationAxis(GetAttributeFloat(L"x"), GetAttributeFloat(L"y"), GetAttributeFloat(L"z"));
        break;
    case kCommandSetCenter:
        object->SetCenter(GetAttributeFloatOr(L"x", kKeepValue), GetAttributeFloatOr(L"y", kKeepValue),
                          GetAttributeFloatOr(L"z", kKeepValue));
        break;
    case kCommandFlip:
        // Any word but "vertical" passes false.
        object->Flip(GetAttribute(L"dir") == L"vertical");
        break;
    case kCommandFade:
    case kCommandFadeOut:
        object->FadeTo(GetAttributeFloat(L"opacity"), GetAttributeFloatOr(L"speed", -1.0f),
                       command.mCode == kCommandFadeOut);
        break;
    case kCommandFadeInOut:
        // "min" and "max" count only together with "center"; a bound left out keeps the object's
        // current one. The range is set before the fade that runs within it.
        if (HasAttribute(L"center"))
            object->SetOpacityRange(GetAttributeFloat(L"center"), GetAttributeFloatOr(L"min", object->mMinOpacity),
                                    GetAttributeFloatOr(L"max", object->mMaxOpacity));
        object->FadeInOut(GetAttributeInt(L"index"), GetAttributeFloat(L"amplitude"), GetAttributeFloat(L"speed"),
                          StartCode(GetAttribute(L"start"), true), GetAttributeFloatOr(L"timer", kKeepValue));
        break;
    case kCommandFlicker:
        object->Flicker(GetAttributeFloat(L"amplitude"), GetAttributeFloat(L"speed"));
        break;
    case kCommandFadeAlpha:
        object->FadeAlpha(GetAttributeFloat(L"alpha"), GetAttributeFloatOr(L"speed", -1.0f));
        break;
    case kCommandBlend:
        object->mDrawMode = BlendMode(GetAttribute(L"mode"));
        // The draw mode is assigned directly to the field, so the redraw has to be requested by
        // hand.
        object->MarkDirty();
        break;
    case kCommandCull:
        object->mCullClockwise = GetAttributeBoolOr(L"enable", true);
        break;
    case kCommandTesselate:
        object->SetTesselation(GetAttributeIntOr(L"cols", 1), GetAttributeIntOr(L"rows", 1));
        break;
    case kCommandShader:
        object->SetShader(
            LoadShader(NarrowString(GetAttribute(L"name")), gAppBase ? gAppBase->mD3DInterface : nullptr));
        break;
    case kCommandSetShaderConstant:
        RunShaderConstant(a, object);
        break;
    case kCommandCircle:
        object->Circle(GetAttributeInt(L"x"), GetAttributeInt(L"y"), GetAttributeFloat(L"angle"),
                       GetAttributeFloat(L"speed"));
        break;
    case kCommandFlash:
        object->Flash(GetAttributeInt(L"interval"), GetAttributeIntOr(L"timer-init", -20), GetAttributeInt(L"cycles"));
        break;
    case kCommandCycle:
        // The frame is set first, so that the cycle begins from it.
        if (HasAttribute(L"frame"))
            object->SetFrame(GetAttributeInt(L"frame"));
        object->CycleFrames(GetAttributeFloat(L"rate"), GetAttributeInt(L"cycles"),
                            CycleDirection(GetAttribute(L"dir")), GetAttributeInt(L"min"),
                            GetAttributeIntOr(L"max", -1), GetAttributeFloat(L"timer"));
        break;
    case kCommandCycleMask:
        if (HasAttribute(L"frame"))
            object->SetMaskFrame(GetAttributeInt(L"frame"));
        object->CycleMaskFrames(GetAttributeFloat(L"rate"), GetAttributeInt(L"cycles"),
                                CycleDirection(GetAttribute(L"dir")), GetAttributeInt(L"min"),
                                GetAttributeIntOr(L"max", -1));
        break;
    case kCommandSetFrame:
        object->SetFrame(GetAttributeInt(L"frame"));
        break;
    case kCommandFadeToFrame:
        object->FadeToFrame(GetAttributeInt(L"frame"), GetAttributeFloatOr(L"time", 20.0f));
        break;
    case kCommandSetMaskFrame:
        object->SetMaskFrame(GetAttributeInt(L"frame"));
        break;
    case kCommandSetMask:
        object->mMaskImage = ScriptNamedImage(*this, L"image");
        object->MarkDirty();
        break;
    case kCommandMaskRect:
        // The rectangle is rewritten even when "enable" is false, so switching the mask on again
        // needs the coordinates once more.
        object->mUseMaskRect = GetAttributeBoolOr(L"enable", true);
        object->mMaskRect =
            FRect(static_cast<float>(GetAttributeInt(L"x")), static_cast<float>(GetAttributeInt(L"y")),
                  static_cast<float>(GetAttributeInt(L"width")), static_cast<float>(GetAttributeInt(L"height")));
        object->MarkDirty();
        break;
    case kCommandBob:
        RunBob(a, object);
        break;
    case kCommandSway:
        object->Sway(GetAttributeFloat(L"width"), GetAttributeFloat(L"height"), GetAttributeFloat(L"speed"),
                     GetAttributeBool(L"rand"), GetAttributeBool(L"same-pos"));
        break;
    case kCommandScale:
        // A single "factor" serves both directions and hides "horiz" and "vert". Without it, a
        // direction left out gets 1, not its current scale.
        if (HasAttribute(L"factor"))
            object->ScaleTo(GetAttributeFloat(L"factor"), GetAttributeFloat(L"factor"));
        else
            object->ScaleTo(GetAttributeFloatOr(L"horiz", 1.0f), GetAttributeFloatOr(L"vert", 1.0f));
        break;
    case kCommandExpand:
        object->Expand(GetAttributeFloat(L"scale"), GetAttributeFloatOr(L"speed", 0.01f));
        break;
    case kCommandZoom:
        object->Zoom(GetAttributeFloat(L"scale"), GetAttributeFloat(L"speed"));
        break;
    case kCommandScaleInOut:
        object->ScaleInOut(GetAttributeFloat(L"center"), GetAttributeFloat(L"amplitude"), GetAttributeFloat(L"speed"),
                           StartCode(GetAttribute(L"start"), false));
        break;
    case kCommandRecursive:
        // Each switch defaults to true, so naming just one as false also turns the other two on,
        // whatever they were before.
        object->SetRecursiveTransform(GetAttributeBoolOr(L"transform", true));
        object->SetRecursiveColor(GetAttributeBoolOr(L"color", true));
        object->SetRecursiveClipping(GetAttributeBoolOr(L"clipping", true));
        break;
    case kCommandClip: {
        // Passed for each edge the script leaves out. It is an int because the clip edges are read
        // as whole numbers, unlike the float kKeepValue of the moves.
        constexpr int kKeep = 268435456;
        object->SetClip(GetAttributeIntOr(L"x1", kKeep), GetAttributeIntOr(L"y1", kKeep),
                        GetAttributeIntOr(L"x2", kKeep), GetAttributeIntOr(L"y2", kKeep),
                        GetAttribute(L"position") != L"absolute");
        break;
    }
    case kCommandShear:
        RunShear(a, object);
        break;
    default:
        break;
    }
}

// Places the button's widget directly, without the speed, depth or keep values of RunMove. As in
// RunArc, a missing coordinate starts from the current position and is still aligned: x 200, width
// 80 and "right" give 120 before "dx".
void Animator::MoveButton(ScriptButton& button)
{
    Widget* widget = ScriptButtonWidget(button);
    float x = GetAttributeFloatOr(L"x", widget->mX) -
              static_cast<float>(AlignOffset(GetAttribute(L"align"), widget->mWidth, L"right"));
    float y = GetAttributeFloatOr(L"y", widget->mY) -
              static_cast<float>(AlignOffset(GetAttribute(L"valign"), widget->mHeight, L"bottom"));
    widget->Move(x + static_cast<float>(GetAttributeInt(L"dx")), y + static_cast<float>(GetAttributeInt(L"dy")));
}
