#pragma once
// The system mouse speed as the program sees it (1 slowest .. 20 fastest).
// On Linux the pointer speed belongs to the whole session, or cannot be set at
// all, so it is stored and reported here but never applied to the pointer.

class SystemMouseSpeed {
public:
    static constexpr int kDefault = 10;

    int Get() const { return mSpeed; }
    // A speed outside 1..20 is refused and leaves the stored one, as the system would.
    bool Set(int speed)
    {
        if (speed < 1 || speed > 20)
            return false;
        mSpeed = speed;
        return true;
    }

private:
    int mSpeed = kDefault;
};
