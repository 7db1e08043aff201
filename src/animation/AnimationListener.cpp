/*
 * Keeps both ends of a link in step: a reporter's listener pointer and that listener's set change
 * together, whether through a new link or the destruction of either side.
 */
#include "animation/AnimationListener.h"

AnimationReporter::~AnimationReporter()
{
    if (mListener != nullptr)
        mListener->mAnimators.erase(this);
}

AnimationListener::~AnimationListener()
{
    for (AnimationReporter* animator : mAnimators)
        animator->mListener = nullptr;
}

void AnimationListener::Listen(AnimationReporter* animator)
{
    if (animator == nullptr || animator->mListener == this)
        return;
    if (animator->mListener != nullptr)
        animator->mListener->mAnimators.erase(animator);
    animator->mListener = this;
    mAnimators.insert(animator);
}
