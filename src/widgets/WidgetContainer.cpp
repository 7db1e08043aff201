/*
 * Keeps each container's children in a list ordered by ascending mDepth, back to front, and walks
 * that list to update, hit-test and compare positions. Each child stores its own list position, so
 * unlinking needs no search. Before a node leaves the list, running walks are moved off it, which
 * lets callbacks change the tree during a traversal. Adding links a child before its notices go
 * out, and removing unlinks it first, so callbacks see the new structure.
 */
#include "widgets/WidgetContainer.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "widgets/Widget.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {
// Set while the outermost AddWidget into an attached tree runs.
bool gAddingWidget = false;
}  // namespace

// The walk takes itself off the container's chain in its destructor.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
WidgetContainer::ChildWalk::ChildWalk(WidgetContainer* container) : mContainer(container) {
    mIterator.mPosition = container->mWidgets.begin();
    mIterator.mOuter = container->mUpdateIterator;
    container->mUpdateIterator = &mIterator;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

WidgetContainer::ChildWalk::~ChildWalk() {
    // Walks end in reverse order of their start, so this one is the innermost.
    mContainer->mUpdateIterator = mIterator.mOuter;
}

Widget* WidgetContainer::ChildWalk::Current() {
    // Cleared before each visit, so that Advance learns whether this visit took the child away.
    mIterator.mModified = false;
    return mIterator.mPosition == mContainer->mWidgets.end() ? nullptr : *mIterator.mPosition;
}

void WidgetContainer::ChildWalk::Advance() {
    // A removal or reorder of the current child has already moved the position on.
    if (!mIterator.mModified) ++mIterator.mPosition;
}

WidgetContainer::WidgetContainer() = default;

// Passing false leaves each child's own mDeleteOnRemove setting in force. Derived parts are
// already destroyed here, so the virtual RemoveWidget call resolves to this class's version.
WidgetContainer::~WidgetContainer() { RemoveAllWidgets(false, false); }

bool WidgetContainer::HasChild(const Widget* child) const {
    return child != nullptr && child->mParent == this;
}

// Needs a list already in depth order and returns the new node's position. With depths 0, 0, 5 and
// a new child of depth 0, a hint at the end places it just before the 5, while a hint at the
// beginning places it ahead of both zeros.
WidgetList::iterator WidgetContainer::InsertByDepth(WidgetList::iterator hint, Widget* child) {
    const int depth = child->mDepth;
    auto it = hint;
    if (it != mWidgets.end()) {
        while (it != mWidgets.end() && (*it)->mDepth < depth) ++it;
        if (it != mWidgets.end()) {
            // An equal depth honours the hint exactly. A deeper child here means the hint was too
            // far forward, so the backward search below finds the place.
            if (it == mWidgets.begin() || (*it)->mDepth == depth) return mWidgets.insert(it, child);
        }
    }
    // Backward: directly after the first child met whose depth is at most the new one's.
    while (it != mWidgets.begin()) {
        auto before = std::prev(it);
        if ((*before)->mDepth <= depth) return mWidgets.insert(it, child);
        it = before;
    }
    // Reached when the list is empty or every child before the starting point is deeper than the
    // new one.
    return mWidgets.insert(mWidgets.begin(), child);
}

// Must run while the node is still linked, because the next position is read from it. Nested walks
// can stand on the same child, so the whole chain is checked.
void WidgetContainer::StepWalksPast(WidgetList::iterator it) {
    for (UpdateIterator* walk = mUpdateIterator; walk != nullptr; walk = walk->mOuter) {
        if (walk->mPosition == it) {
            ++walk->mPosition;
            walk->mModified = true;
        }
    }
}

void WidgetContainer::AddWidget(Widget* child) {
    if (child == nullptr || child->mParent == this) return;
    // A widget cannot hold itself or one of its ancestors.
    for (WidgetContainer* up = this; up != nullptr; up = up->mParent) {
        if (up == child) return;
    }
    if (child->mParent != nullptr) {
        // Moving between parents: leave the old one without being queued for deletion.
        const bool deleteOnRemove = child->mDeleteOnRemove;
        // RemoveWidget clears mRemovePending, so it is saved along with the deletion flag and a
        // pending removal survives the move.
        const bool removePending = child->mRemovePending;
        child->mDeleteOnRemove = false;
        child->mParent->RemoveWidget(child);
        child->mDeleteOnRemove = deleteOnRemove;
        child->mRemovePending = removePending;
    }

    WidgetManager* manager = mWidgetManager;
    // Nested additions, such as a child adding its own children from AddedToManager, leave the
    // mouse recheck to the outermost call, which does it once the whole subtree is in place.
    const bool outermost = manager != nullptr && !gAddingWidget;
    if (outermost) gAddingWidget = true;

    child->mPositionInParent = InsertByDepth(mWidgets.end(), child);
    child->mWidgetManager = manager;
    child->mParent = this;
    // Unforced, so a container without a pause owner does not clear one the child already has.
    child->SetPauseOwner(mPauseOwner, false);
    child->AddedToParent(this);

    if (manager != nullptr) {
        // AddedToParent may have removed or moved the child, or detached this container, so both
        // links are checked again.
        if (child->mParent == this && mWidgetManager == manager) child->AddedToManager(manager);
        if (outermost) {
            gAddingWidget = false;
            if (manager->mRecheckMouse) {
                manager->mRecheckMouse = false;
                manager->RefreshMouseOver();
            }
            manager->mDirty = true;
        }
    }

    // Honours a removal still pending from before or during the addition, now that the child is
    // linked and can be taken out normally.
    if (child->mRemovePending && child->mParent == this) RemoveWidget(child);
}

// The order matters: walks step off the node before it is erased, and mParent is cleared before
// the later calls, so a repeated removal from one of them fails the HasChild test and returns.
void WidgetContainer::RemoveWidget(Widget* child) {
    if (!HasChild(child)) return;
    auto it = child->mPositionInParent;
    StepWalksPast(it);
    mWidgets.erase(it);
    child->mPositionInParent = WidgetList::iterator();
    child->mRemovePending = false;
    child->mParent = nullptr;
    child->SetPauseOwner(nullptr, true);
    child->DetachFromManager();
    child->RemovedFromParent(this);
}

// Takes the front child afresh each round, because removal callbacks may change the list. With
// recurse the child is used after its removal, so it must not be deleted inside RemoveWidget.
void WidgetContainer::RemoveAllWidgets(bool deleteOnRemove, bool recurse) {
    while (!mWidgets.empty()) {
        Widget* child = mWidgets.front();
        if (deleteOnRemove) child->mDeleteOnRemove = true;
        RemoveWidget(child);
        if (recurse) child->RemoveAllWidgets(deleteOnRemove, recurse);
    }
}

// Leaves mParent set and the stored position invalid, so the caller must reinsert the child at
// once. No removal or addition notices are sent for a reorder.
bool WidgetContainer::UnlinkForReorder(Widget* child) {
    if (!HasChild(child)) return false;
    StepWalksPast(child->mPositionInParent);
    mWidgets.erase(child->mPositionInParent);
    return true;
}

// Moves the child to the front of its own depth: with depths 0, 0, 5, the first 0 ends up after
// the second but still behind the 5.
void WidgetContainer::BringToFront(Widget* child) {
    if (!UnlinkForReorder(child)) return;
    child->mPositionInParent = InsertByDepth(mWidgets.end(), child);
    child->OrderChanged();
}

void WidgetContainer::SendToBack(Widget* child) {
    if (!UnlinkForReorder(child)) return;
    child->mPositionInParent = InsertByDepth(mWidgets.begin(), child);
    child->OrderChanged();
}

// The sibling is just a hint, since depth order wins when the two depths differ. A sibling from
// another container gives the same result as BringToFront.
void WidgetContainer::PutBehind(Widget* child, Widget* sibling) {
    // Placed against itself a child stays where it is (its own position would be gone once unlinked).
    if (sibling == child || !UnlinkForReorder(child)) return;
    auto hint = HasChild(sibling) ? sibling->mPositionInParent : mWidgets.end();
    child->mPositionInParent = InsertByDepth(hint, child);
    child->OrderChanged();
}

void WidgetContainer::PutInFront(Widget* child, Widget* sibling) {
    if (sibling == child || !UnlinkForReorder(child)) return;
    // Insertion happens before the hint, so the hint is the node after the sibling.
    auto hint = HasChild(sibling) ? std::next(sibling->mPositionInParent) : mWidgets.end();
    child->mPositionInParent = InsertByDepth(hint, child);
    child->OrderChanged();
}

// Restores the order InsertByDepth relies on after mDepth values change. The sort is stable, so
// children of equal depth keep their relative order.
void WidgetContainer::SortByDepth() {
    // std::list::sort relinks nodes, so iterators (and the walks' positions) stay valid.
    mWidgets.sort([](const Widget* a, const Widget* b) { return a->mDepth < b->mDepth; });
}

void WidgetContainer::SetPauseOwner(WidgetContainer* owner, bool force) {
    // A container that already has this owner ends the descent, and its children are not visited.
    if (owner == mPauseOwner) return;
    if (owner == nullptr && !force) return;
    mPauseOwner = owner;
    for (Widget* child : mWidgets) child->SetPauseOwner(owner, force);
}

bool WidgetContainer::IsPaused() {
    // A container may be its own pause owner; without the second test this call would recurse
    // forever.
    if (mPauseOwner != nullptr && mPauseOwner != this) return mPauseOwner->IsPaused();
    return GetWidgetApp()->GetPauseCount() > 0;
}

void WidgetContainer::SetFocus(Widget*) {}

FPoint WidgetContainer::MapToParent(float x, float y) { return FPoint(x + mX, y + mY); }

FPoint WidgetContainer::MapFromParent(float x, float y) { return FPoint(x - mX, y - mY); }

// Adds offsets up to the root: point (1, 2) in a widget at (10, 20), whose parent sits at (100,
// 50) under a root at (0, 0), becomes (111, 72).
FPoint WidgetContainer::MapToAbsolute(float x, float y) {
    FPoint p = MapToParent(x, y);
    if (mParent != nullptr) p = mParent->MapToAbsolute(p.mX, p.mY);
    return p;
}

FPoint WidgetContainer::MapFromAbsolute(float x, float y) {
    FPoint p(x, y);
    // Ancestors are undone first, outermost to innermost, because MapFromParent expects a point
    // already in the parent's space.
    if (mParent != nullptr) p = mParent->MapFromAbsolute(x, y);
    return MapFromParent(p.mX, p.mY);
}

void WidgetContainer::MarkDirty() {
    if (mWidgetManager != nullptr) mWidgetManager->mDirty = true;
}

// Visits a parent before its children, back to front, so whichever widget is met first lies below
// the other. The found flag separates "b came first" from "neither is here", as both return false.
bool WidgetContainer::IsBelowWalk(Widget* a, Widget* b, bool& found) {
    for (Widget* child : mWidgets) {
        if (child == a) {
            found = true;
            return true;
        }
        if (child == b) {
            found = true;
            return false;
        }
        bool result = child->IsBelowWalk(a, b, found);
        if (found) return result;
    }
    return false;
}

bool WidgetContainer::IsBelow(Widget* a, Widget* b) {
    // Strictly below: a modal widget is not below itself, so it keeps its own focus.
    if (a == b) return false;
    bool found = false;
    return IsBelowWalk(a, b, found);
}

Widget* WidgetContainer::FindWidgetAt(float x, float y, int flags, float* localX, float* localY) {
    flags = mFlagsMod.Apply(flags);
    WidgetManager* manager = mWidgetManager;
    Widget* baseModal = manager != nullptr ? manager->mBaseModalWidget : nullptr;
    bool belowModal = false;
    // Goes front to back, and into a child's own children before the child itself, so the topmost
    // match wins.
    for (auto it = mWidgets.rbegin(); it != mWidgets.rend(); ++it) {
        Widget* child = *it;
        if (child->mWidgetManager == nullptr) continue;
        int childFlags = child->mFlagsMod.Apply(flags);
        // The manager cannot be null here, since belowModal is set after a child has matched its
        // modal widget.
        if (belowModal) childFlags = manager->mBelowModalFlagsMod.Apply(childFlags);
        if (child->mVisible) {
            FPoint local = child->MapFromParent(x, y);
            // Without mClip the search continues outside the child's bounds, so descendants that
            // stick out can still be hit.
            if (!child->mClip || child->Contains(static_cast<int>(local.mX), static_cast<int>(local.mY))) {
                if (!child->mWidgets.empty()) {
                    Widget* found = child->FindWidgetAt(local.mX, local.mY, childFlags, localX, localY);
                    if (found != nullptr) return found;
                }
                if ((childFlags & WidgetFlags::AllowMouse) && child->mMouseVisible &&
                    child->HitTest(local.mX, local.mY)) {
                    if (localX != nullptr) *localX = local.mX;
                    if (localY != nullptr) *localY = local.mY;
                    return child;
                }
            }
        }
        if (child == baseModal) belowModal = true;
    }
    return nullptr;
}

void WidgetContainer::Update() {
    // Counts paused updates too; the pause holds back just OnUpdate.
    ++mUpdateCount;
    if (!IsPaused()) OnUpdate();
}

void WidgetContainer::OnUpdate() {}

void WidgetContainer::UpdateFrame(float steps) {
    if (!IsPaused()) OnUpdateFrame(steps);
}

void WidgetContainer::OnUpdateFrame(float) {}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::UpdateTree(ModalFlags* flags) {
    ModalFlagsScope scope(flags, mFlagsMod);
    WidgetManager* manager = mWidgetManager;
    if (manager == nullptr) return;
    // The count check keeps a widget from updating twice in one pass, for instance when it is
    // moved forward in the list and the walk meets it again.
    if ((flags->GetFlags() & WidgetFlags::Update) && mLastUpdateCount != manager->mUpdateCount) {
        mLastUpdateCount = manager->mUpdateCount;
        Update();
    }
    ChildWalk walk(this);
    while (Widget* child = walk.Current()) {
        // Set before the visit, so the modal widget itself and the siblings in front of it run as
        // above the modal.
        if (child == manager->mBaseModalWidget) flags->mAboveModal = true;
        child->UpdateTree(flags);
        walk.Advance();
    }
}

// Walks like UpdateTree but without the count check, handing the same steps value to every
// descendant it reaches.
void WidgetContainer::UpdateFrameTree(ModalFlags* flags, float steps) {
    ModalFlagsScope scope(flags, mFlagsMod);
    WidgetManager* manager = mWidgetManager;
    if (manager == nullptr) return;
    if (flags->GetFlags() & WidgetFlags::Update) UpdateFrame(steps);
    ChildWalk walk(this);
    while (Widget* child = walk.Current()) {
        if (child == manager->mBaseModalWidget) flags->mAboveModal = true;
        child->UpdateFrameTree(flags, steps);
        walk.Advance();
    }
}
