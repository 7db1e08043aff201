#pragma once
// The office: where the level's workers wait and from where they are sent out.

#include <string>

#include "game/world/GridItem.h"

class Office : public GridItem {
public:
    Office(int cellX, int cellY, int workers);
    ~Office() override;

    void AddedToManager(WidgetManager* manager) override;

    int GetAvailableWorkers() const { return mAvailable; }
    // Why no worker can be sent: none hired yet, or all of them busy.
    std::wstring WhyNoWorker() const;

    int mHired = 0;
    int mAvailable = 0;
};

// The level's office; null while none stands.
extern Office* gOffice;
