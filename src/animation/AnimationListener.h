#pragma once
// The small interface through which a script engine (an Animator) reports to one
// listener that its script completed, persists or signalled. An Animator has at most
// one listener; a listener may listen to many and keeps the set of them, so that
// neither side is left pointing at a destroyed object.
//
// The Animator holds its side of the link through its AnimationReporter base: the
// listener's set holds the reporters, and either destructor clears the other side
// without telling it.

#include <set>
#include <string>

class AnimationListener;

// The Animator's side of the link.
class AnimationReporter {
public:
    AnimationReporter() = default;
    virtual ~AnimationReporter();
    AnimationReporter(const AnimationReporter&) = delete;
    AnimationReporter& operator=(const AnimationReporter&) = delete;

    AnimationListener* mListener = nullptr;
};

class AnimationListener {
public:
    AnimationListener() = default;
    virtual ~AnimationListener();
    AnimationListener(const AnimationListener&) = delete;
    AnimationListener& operator=(const AnimationListener&) = delete;

    virtual void AnimationComplete(int widgetId) { (void)widgetId; }
    virtual void AnimationPersisting(int widgetId) { (void)widgetId; }
    virtual void AnimationSignal(int widgetId, const std::wstring& message)
    {
        (void)widgetId;
        (void)message;
    }

    // Makes this object the listener of the animator, taking it from its previous one.
    void Listen(AnimationReporter* animator);

    std::set<AnimationReporter*> mAnimators;
};
