#pragma once
// The base of every widget and of the widget manager: the depth-ordered child
// list, the links to the parent and the manager, position and size, the flag
// modifier, the pause owner, and the update, draw and hit-test traversals.
//
// Traversal positions: every running update or draw walk over a child list
// registers its position with the container (a chain, so nested walks over the
// same list each keep their own). Removing or reordering the child at such a
// position first moves the position to the next child and marks it modified, so
// a widget may remove or move itself or its siblings during a traversal.

#include <list>

#include "widgets/WidgetFlags.h"
#include "graphics/Rect.h"

class Graphics;
class Widget;
class WidgetManager;

using WidgetList = std::list<Widget*>;

class WidgetContainer {
public:
    // One running walk over mWidgets.
    struct UpdateIterator {
        WidgetList::iterator mPosition;
        bool mModified = false;  // the child at mPosition was taken away; do not advance
        UpdateIterator* mOuter = nullptr;
    };

    WidgetContainer();
    virtual ~WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual void AddWidget(Widget* child);
    virtual void RemoveWidget(Widget* child);
    virtual void SetFocus(Widget* widget);
    virtual FPoint MapToParent(float x, float y);
    virtual FPoint MapFromParent(float x, float y);
    virtual void Update();
    virtual void OnUpdate();
    virtual void UpdateFrame(float steps);
    virtual void OnUpdateFrame(float steps);
    virtual void Draw(Graphics* g);
    virtual void DrawTree(ModalFlags* flags, Graphics* g);
    virtual bool IsPaused();

    void RemoveAllWidgets(bool deleteOnRemove, bool recurse);
    void BringToFront(Widget* child);
    void SendToBack(Widget* child);
    void PutBehind(Widget* child, Widget* sibling);
    void PutInFront(Widget* child, Widget* sibling);
    void SortByDepth();
    void SetPauseOwner(WidgetContainer* owner, bool force);

    FPoint MapToAbsolute(float x, float y);
    FPoint MapFromAbsolute(float x, float y);
    FPoint GetAbsolutePosition() { return MapToAbsolute(0, 0); }

    void MarkDirty();
    bool IsBelow(Widget* a, Widget* b);
    Widget* FindWidgetAt(float x, float y, int flags, float* localX, float* localY);

    void UpdateTree(ModalFlags* flags);
    void UpdateFrameTree(ModalFlags* flags, float steps);

    bool HasChild(const Widget* child) const;

    WidgetList mWidgets;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    WidgetContainer* mPauseOwner = nullptr;
    UpdateIterator* mUpdateIterator = nullptr;  // innermost running walk, null when none
    int mLastUpdateCount = 0;
    int mUpdateCount = 0;
    float mX = 0;
    float mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mClip = false;
    FlagsMod mFlagsMod;
    int mPriority = 0;
    int mDepth = 0;
    int mBatchDepth = 0;

protected:
    // Registers a walk over mWidgets for its lifetime.
    class ChildWalk {
    public:
        explicit ChildWalk(WidgetContainer* container);
        ~ChildWalk();
        ChildWalk(const ChildWalk&) = delete;
        ChildWalk& operator=(const ChildWalk&) = delete;
        // The child to visit now, or null at the end.
        Widget* Current();
        void Advance();

    private:
        WidgetContainer* mContainer;
        UpdateIterator mIterator;
    };

    WidgetList::iterator InsertByDepth(WidgetList::iterator hint, Widget* child);
    // Moves every walk positioned at it to the next child.
    void StepWalksPast(WidgetList::iterator it);
    // Takes the child out of the list for reinsertion; false when it is not a child.
    bool UnlinkForReorder(Widget* child);
    bool IsBelowWalk(Widget* a, Widget* b, bool& found);
};
