/*
 * Holds the script command names in one macro that takes another macro as its argument and applies
 * it to each pair, so every expansion sees the same pairs in the same order. The enum below is one
 * such expansion and uses only the first half of a pair; a name lookup needs both halves. The list
 * macro stays defined after the header, unlike the helper that builds the enum, so a source file
 * that includes this can expand it again with its own X. A new command needs just one new entry
 * here to get its code, and its position in the list decides the number.
 */
#pragma once
// Every command name the interpreter knows, as one list: (code, XML name). The list
// makes the enum and the name lookup; the order in which the interpreter tries the
// commands, with its groups, is Animator::ExecuteBuiltIn (AnimatorRun.cpp).

#include <string_view>

// clang-format off
#define TOLVANE_SCRIPT_COMMANDS(X)                                \
    /* waits and control */                                       \
    X(Wait, "wait")                                               \
    X(WaitForAnimations, "wait-for-animations")                   \
    X(Pause, "pause")                                             \
    X(Persist, "persist")                                         \
    X(Click, "click")                                             \
    X(NoticeMenu, "notice-menu")                                  \
    X(Stop, "stop")                                               \
    X(Add, "add")                                                 \
    X(AddRect, "add-rect")                                        \
    X(Play, "play")                                               \
    X(Overlay, "overlay")                                         \
    X(Call, "call")                                               \
    X(LoadAfter, "load-after")                                    \
    X(Define, "define")                                           \
    /* property commands of objects */                            \
    X(Set, "set")                                                 \
    X(Change, "change")                                           \
    X(Propel, "propel")                                           \
    X(Oscillate, "oscillate")                                     \
    X(StopOscillation, "stop-oscillation")                        \
    X(StopOscillations, "stop-oscillations")                      \
    X(Clamp, "clamp")                                             \
    X(StopClamp, "stop-clamp")                                    \
    X(StopClamps, "stop-clamps")                                  \
    /* motion, fades, frames and modifiers of objects */          \
    X(Move, "move")                                               \
    X(Arc, "arc")                                                 \
    X(Rotate, "rotate")                                           \
    X(Spin, "spin")                                               \
    X(RotationAxis, "rotation-axis")                              \
    X(SetCenter, "set-center")                                    \
    X(Flip, "flip")                                               \
    X(Fade, "fade")                                               \
    X(FadeOut, "fade-out")                                        \
    X(FadeInOut, "fade-in-out")                                   \
    X(Flicker, "flicker")                                         \
    X(FadeAlpha, "fade-alpha")                                    \
    X(Blend, "blend")                                             \
    X(Cull, "cull")                                               \
    X(Tesselate, "tesselate")                                     \
    X(Shader, "shader")                                           \
    X(SetShaderConstant, "set-shader-constant")                   \
    X(Circle, "circle")                                           \
    X(Flash, "flash")                                             \
    X(Cycle, "cycle")                                             \
    X(CycleMask, "cycle-mask")                                    \
    X(SetFrame, "set-frame")                                      \
    X(FadeToFrame, "fade-to-frame")                               \
    X(SetMaskFrame, "set-mask-frame")                             \
    X(MaskRect, "mask-rect")                                      \
    X(Bob, "bob")                                                 \
    X(Sway, "sway")                                               \
    X(Scale, "scale")                                             \
    X(Expand, "expand")                                           \
    X(Zoom, "zoom")                                               \
    X(ScaleInOut, "scale-in-out")                                 \
    X(Recursive, "recursive")                                     \
    X(Clip, "clip")                                               \
    X(Shear, "shear")                                             \
    X(Time, "time")                                               \
    X(SetMask, "set-mask")                                        \
    X(Attach, "attach")                                           \
    X(Replace, "replace")                                         \
    X(Analyze, "analyze")                                         \
    X(DefineIn, "define-in")                                      \
    X(WhenDone, "when-done")                                      \
    X(WaitFor, "wait-for")                                        \
    X(WaitForAnimation, "wait-for-animation")                     \
    /* script buttons */                                          \
    X(Press, "press")                                             \
    X(Depress, "depress")                                         \
    /* actions, layers, order */                                  \
    X(Do, "do")                                                   \
    X(PushLayer, "push-layer")                                    \
    X(PopLayer, "pop-layer")                                      \
    X(PutInFront, "put-in-front")                                 \
    X(PutBehind, "put-behind")                                    \
    X(Loop, "loop")                                               \
    X(Break, "break")                                             \
    X(Continue, "continue")                                       \
    X(If, "if")                                                   \
    X(Unless, "unless")                                           \
    /* sound, voice, music */                                     \
    X(Sound, "sound")                                             \
    X(StopSound, "stop-sound")                                    \
    X(StopSounds, "stop-sounds")                                  \
    X(Voice, "voice")                                             \
    X(StopVoice, "stop-voice")                                    \
    X(StopVoices, "stop-voices")                                  \
    X(PlayMusic, "play-music")                                    \
    X(StopMusic, "stop-music")                                    \
    X(PauseMusic, "pause-music")                                  \
    X(ResumeMusic, "resume-music")                                \
    X(StartSoundLoop, "start-soundloop")                          \
    X(StopSoundLoop, "stop-soundloop")                            \
    /* variables: arithmetic */                                   \
    X(Undefine, "undefine")                                       \
    X(Subtract, "subtract")                                       \
    X(Multiply, "multiply")                                       \
    X(Divide, "divide")                                           \
    X(Mod, "mod")                                                 \
    X(Int, "int")                                                 \
    X(Sqrt, "sqrt")                                               \
    X(Dist, "dist")                                               \
    X(Abs, "abs")                                                 \
    X(Sin, "sin")                                                 \
    X(Cos, "cos")                                                 \
    X(Tan, "tan")                                                 \
    X(Atan, "atan")                                               \
    X(Rand, "rand")                                               \
    X(RandInt, "randint")                                         \
    /* variables: comparisons and logic */                        \
    X(EqualTo, "equal-to")                                        \
    X(NotEqualTo, "not-equal-to")                                 \
    X(LessThan, "less-than")                                      \
    X(LessThanOrEqualTo, "less-than-or-equal-to")                 \
    X(GreaterThan, "greater-than")                                \
    X(GreaterThanOrEqualTo, "greater-than-or-equal-to")           \
    X(And, "and")                                                 \
    X(Or, "or")                                                   \
    X(Xor, "xor")                                                 \
    X(Not, "not")                                                 \
    /* variables: texts and lookups */                            \
    X(StrEqualTo, "str-equal-to")                                 \
    X(StrNotEqualTo, "str-not-equal-to")                          \
    X(StrLessThan, "str-less-than")                               \
    X(StrLessThanOrEqualTo, "str-less-than-or-equal-to")          \
    X(StrGreaterThan, "str-greater-than")                         \
    X(StrGreaterThanOrEqualTo, "str-greater-than-or-equal-to")    \
    X(Append, "append")                                           \
    X(Substring, "substring")                                     \
    X(Strlen, "strlen")                                           \
    X(Format, "format")                                           \
    X(Lookup, "lookup")                                           \
    X(Signal, "signal")                                           \
    /* widget-state commands */                                   \
    X(Remove, "remove")                                           \
    X(Show, "show")                                               \
    X(Hide, "hide")                                               \
    X(Enable, "enable")                                           \
    X(Disable, "disable")                                         \
    X(SetDepth, "set-depth")                                      \
    X(BringToFront, "bring-to-front")                             \
    X(BringToBack, "bring-to-back")                               \
    X(Merge, "merge")                                             \
    X(GetPoint, "get-point")                                      \
    X(Pick, "pick")                                               \
    X(SetPriority, "set-priority")                                \
    X(Batch, "batch")                                             \
    X(Crossfade, "crossfade")                                     \
    X(AllowMouse, "allow-mouse")                                  \
    X(MouseVisible, "mouse-visible")                              \
    X(SetLayer, "set-layer")
// clang-format on

enum ScriptCommandCode : int {
    // Zero is kept for "no such command", so a lookup result can be tested like a bool. The listed
    // commands follow without explicit values and count up from here: Wait is 1, WaitForAnimations
    // 2, Pause 3, Persist 4. An entry inserted between Wait and WaitForAnimations would take 2 and
    // push every later code up by one. The numbers therefore hold only within one build: use the
    // enumerator names in code, rebuild whatever includes this header after an edit, and keep the
    // XML name, not the number, in anything that is stored.
    kCommandUnknown = 0,
// Pastes the prefix onto the first argument and drops the second: X(Wait, "wait") becomes
// kCommandWait followed by a comma. The comma belongs to the helper because the list has no
// separators between its entries, and it also lets kCommandCount follow the last one. The enum is
// unscoped, so its names land in the surrounding scope; the prefix keeps words as common as Add,
// Set, Show or Int from clashing there. An argument next to ## is not macro-expanded first, so a
// macro that happens to be called like a code does not change the enumerator.
#define TOLVANE_COMMAND_ENUM(code, name) kCommand##code,
    // Expands to one enumerator per entry, and kCommandCount then takes the next free value. It is
    // one more than the highest code and includes kCommandUnknown, so an array of kCommandCount
    // elements can be indexed by each code, 0 included, and a loop over the real commands runs
    // from 1 to kCommandCount - 1. A code listed twice fails to compile here as a repeated
    // enumerator. A repeated XML name does not, since the names are dropped. In the list, every
    // line but the last must end in a backslash, and notes need the block form: a // comment would
    // swallow all entries after it.
    TOLVANE_SCRIPT_COMMANDS(TOLVANE_COMMAND_ENUM)
#undef TOLVANE_COMMAND_ENUM
        kCommandCount
};

// The code of a command name (exact match), kCommandUnknown for any other.
int LookupScriptCommand(std::wstring_view name);
// The XML name of a code; empty for kCommandUnknown.
std::wstring_view ScriptCommandName(int code);
