#pragma once
// What the workers call of the actions they serve: an action that needs a worker lets go
// of it (ForgetWorker); a construction is told when its worker begins (StartWork); a judge
// when its judger is back at the booth (StartJudging). The actions' life cycle, costs and
// item picking stand on these.

#include "game/world/Action.h"

class WorkerAction : public Action {
public:
    explicit WorkerAction(InteractiveMenu* owner) : Action(owner) {}
    // The kind clears its pointer to its worker.
    virtual void ForgetWorker() = 0;

    std::vector<std::wstring> mReasons;
};

class Construction : public WorkerAction {
public:
    explicit Construction(InteractiveMenu* owner) : WorkerAction(owner) {}
    virtual void StartWork() { mWorking = true; }

    bool mWorking = false;
};

class Judge : public WorkerAction {
public:
    explicit Judge(InteractiveMenu* owner) : WorkerAction(owner) {}
    virtual void StartJudging() { mJudging = true; }

    bool mJudging = false;
};
