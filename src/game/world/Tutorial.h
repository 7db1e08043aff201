#pragma once
// What the game world tells the running tutorial: new stalls and trash cans, the picks of
// the queue actions it holds, and the judging. The tutorial itself (its script commands,
// its waits, its panels) belongs to the level screen; until it exists only these hooks do.

class Stall;
class TrashCan;

class Tutorial {
public:
    virtual ~Tutorial() = default;
    virtual void NotifyStallAdded(Stall* stall) { (void)stall; }
    virtual void NotifyTrashCanAdded(TrashCan* can) { (void)can; }
    virtual void NotifyTrashCansQueued(int count) { (void)count; }
    virtual void NotifyDrinksQueued(int count) { (void)count; }
    virtual void NotifyInputsQueued(int count) { (void)count; }
    virtual void NotifyJudgingStarted() {}
    virtual void NotifyJudgingFinished() {}
};

// The tutorial that runs; null on every other level.
extern Tutorial* gTutorial;
