/*
 * Implements RecorderControl with a fake whose public fields set its answers and collect what it
 * was given. Tests set the fields first, then read the calls and the captured values.
 */
#pragma once

#include "core/retrieval/RecorderControl.h"

#include <functional>
#include <string>
#include <vector>

// A control that records every call and answers from its fields.
class FakeRecorderControl final : public RecorderControl {
public:
    bool cableIsOpen = true;
    long storeCode = 0; // what storeTestToFile reports (0: left unchanged)
    std::string cause;  // what storeFailureCause answers
    bool throwOnStore = false;
    bool throwOnProgram = false;
    // Called from inside storeTestToFile, letting a test call back into the logic during a store.
    std::function<void()> duringStore;

    // Names are appended in call order, so tests compare whole sequences.
    std::vector<std::string> calls;
    // Hold the last root and user values passed in, for checking what the logic sent.
    std::string root;
    bool metres = false;
    std::string comment, unitRes, timeDate;

    void initCable() override { calls.push_back("InitCable"); }
    bool cableOpen() const override { return cableIsOpen; }
    void setFileNameRoot(const std::string& r) override {
        calls.push_back("sFileNameRoot");
        root = r;
    }
    void setUserValues(bool m, const std::string& c, const std::string& u,
                       const std::string& t) override {
        calls.push_back("SetUserValues");
        metres = m;
        comment = c;
        unitRes = u;
        timeDate = t;
    }
    void storeTestToFile(long& code) override;
    std::string storeFailureCause() const override { return cause; }
    void checkForSettings() override { calls.push_back("CheckForSettings"); }
    void setForProgram() override;
};
