#pragma once

#include "core/retrieval/RecorderControl.h"

#include <functional>
#include <string>
#include <vector>

// A control that records every call and answers from its fields.
class FakeRecorderControl final : public RecorderControl {
public:
    bool cableOpen = true;
    long storeCode = 0; // what StoreTestToFile reports (0: left unchanged)
    std::string cause;  // what storeFailureCause answers
    bool throwOnStore = false;
    bool throwOnProgram = false;
    std::function<void()> duringStore;

    std::vector<std::string> calls;
    std::string root;
    bool metres = false;
    std::string comment, unitRes, timeDate;

    void InitCable() override { calls.push_back("InitCable"); }
    bool bCableOpen() const override { return cableOpen; }
    void setFileNameRoot(const std::string& r) override {
        calls.push_back("sFileNameRoot");
        root = r;
    }
    void SetUserValues(bool m, const std::string& c, const std::string& u,
                       const std::string& t) override {
        calls.push_back("SetUserValues");
        metres = m;
        comment = c;
        unitRes = u;
        timeDate = t;
    }
    void StoreTestToFile(long& code) override;
    std::string storeFailureCause() const override { return cause; }
    void CheckForSettings() override { calls.push_back("CheckForSettings"); }
    void SetForProgram() override;
};
