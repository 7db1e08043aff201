#pragma once
// Switches the miss record on for the life of the scope (one test or one run of the
// application); ExpectNone fails the test with every name the data did not define.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "resources/MissRecord.h"

class MissRecordScope {
public:
    MissRecordScope() { miss_record::Start(); }
    ~MissRecordScope() { miss_record::Stop(); }
    MissRecordScope(const MissRecordScope&) = delete;
    MissRecordScope& operator=(const MissRecordScope&) = delete;

    std::map<std::string, std::set<std::wstring>> Names() const { return miss_record::Names(); }

    void ExpectNone(const std::string& what) const
    {
        const auto names = miss_record::Names();
        EXPECT_TRUE(names.empty()) << what << " looked up names that the data does not define:\n"
                                   << miss_record::Describe(names);
    }
};
