#pragma once
// The traversal flags of the widget tree, the add/remove masks that containers
// apply to them, and the record that carries both flag words down a traversal.

struct WidgetFlags {
    enum : int {
        Update = 0x01,      // Update / UpdateFrame are called
        Draw = 0x02,        // Draw is called (children are visited either way)
        AllowMouse = 0x04,  // the hit test may return the widget
        AllowFocus = 0x08,  // the widget keeps the focus under a modal layer
        Batch = 0x10,       // the subtree draws with batching on
        Crossfade = 0x20,   // the subtree draws into a scratch layer
        Default = Update | Draw | AllowMouse | AllowFocus,
    };
};

struct FlagsMod {
    int mAddFlags = 0;
    int mRemoveFlags = 0;

    FlagsMod() = default;
    FlagsMod(int addFlags, int removeFlags) : mAddFlags(addFlags), mRemoveFlags(removeFlags) {}
    int Apply(int flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

struct ModalFlags {
    int mOverFlags = 0;        // at or above the base modal widget
    int mUnderFlags = 0;       // below it
    bool mAboveModal = false;  // the traversal has reached the base modal widget

    int GetFlags() const { return mAboveModal ? mOverFlags : mUnderFlags; }
};

// Applies a container's modifier to both flag words for the span of one visit.
class ModalFlagsScope {
public:
    ModalFlagsScope(ModalFlags* flags, const FlagsMod& mod)
        : mFlags(flags), mOver(flags->mOverFlags), mUnder(flags->mUnderFlags) {
        flags->mOverFlags = mod.Apply(mOver);
        flags->mUnderFlags = mod.Apply(mUnder);
    }
    ~ModalFlagsScope() {
        mFlags->mOverFlags = mOver;
        mFlags->mUnderFlags = mUnder;
    }
    ModalFlagsScope(const ModalFlagsScope&) = delete;
    ModalFlagsScope& operator=(const ModalFlagsScope&) = delete;

private:
    ModalFlags* mFlags;
    int mOver;
    int mUnder;
};
