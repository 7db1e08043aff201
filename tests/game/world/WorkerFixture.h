/*
 * Gives worker tests a stalls level with helpers to send out a worker, step the game until
 * something happens and clear the workers away. The test actions write to one log owned by the
 * fixture, so it shows the order of their calls. Workers still out at the end are removed in
 * TearDown.
 */
#pragma once
// Workers on the test level, serving small test actions that only record what the
// workers call of them ("start", "forget", "judge").

#include <memory>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "game/world/Worker.h"
#include "game/world/QueueActions.h"
#include "game/world/WorkerAction.h"

namespace worldtest {

class TestConstruction : public Construction {
public:
    explicit TestConstruction(std::vector<std::wstring>* log) : Construction(nullptr), mLog(log) {}
    void StartWork() override
    {
        Construction::StartWork();
        mLog->push_back(L"start");
    }
    // Does not call the base, unlike StartWork, whose base call is what sets mWorking.
    void ForgetWorker() override { mLog->push_back(L"forget"); }

    std::vector<std::wstring>* mLog;
};

class TestJudge : public Judge {
public:
    explicit TestJudge(std::vector<std::wstring>* log) : Judge(nullptr, nullptr), mLog(log) {}
    void StartJudging() override
    {
        Judge::StartJudging();
        mLog->push_back(L"judge");
    }
    void ForgetWorker() override { mLog->push_back(L"forget"); }

    std::vector<std::wstring>* mLog;
};

class WorkerTest : public StallsTest {
protected:
    void TearDown() override
    {
        // Workers go before the base tears down the level, while the office and the actions they
        // refer to still exist.
        ClearWorkers();
        StallsTest::TearDown();
    }

    template <typename T>
    T* Dispatch(T* worker)
    {
        WidgetPassScope pass;
        gOffice->DispatchWorker(worker);
        return worker;
    }
    // Runs until the condition holds, at most limit steps; false when it never did.
    template <typename F>
    bool RunUntil(F condition, int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            Steps(1);
        }
        // One more look, since the last step may have met the condition.
        return condition();
    }
    bool WorkersGone() { return gOffice->mOutWorkers.empty(); }
    void ClearWorkers()
    {
        {
            WidgetPassScope pass;
            // A copy, because a worker that is removed leaves the office's list.
            for (Worker* worker : std::vector<Worker*>(gOffice->mOutWorkers))
                worker->RemoveSelf();
        }
        { WidgetPassScope flush; }
        // Removing workers can log their forget calls, so the log is emptied last.
        mLog.clear();
    }

    std::vector<std::wstring> mLog;
    TestConstruction mAction{&mLog};
    TestConstruction mAction2{&mLog};
};

}  // namespace worldtest
