#pragma once

#include <string>

// The recording setup as the programming panel's option buttons show it. 0 (or None) means no
// button of that group is selected.
struct RecorderSetup {
    enum class Edge { None, Break, Make };
    long preTriggerPercent = 0; // 25, 50, 75 or 100
    long sampleSpeedHz = 0;     // 100000, 250000, 500000 or 1000000
    Edge edge = Edge::None;

    bool operator==(const RecorderSetup& o) const {
        return preTriggerPercent == o.preTriggerPercent && sampleSpeedHz == o.sampleSpeedHz &&
               edge == o.edge;
    }
};

// What the USB control shows and the events it raises to its host. UsbControlLogic calls it
// whenever a shown value changes; every method does nothing unless overridden. Texts may hold
// CR LF line breaks.
class UsbControlView {
public:
    virtual ~UsbControlView() = default;

    virtual void showCableState(const std::string& /*caption*/) {}
    virtual void showFileName(const std::string& /*text*/) {}
    virtual void showSerialNr(const std::string& /*text*/) {}
    virtual void showTestNr(const std::string& /*text*/) {}
    // value 0..100 for the bar, caption for the label beside it ("007 %").
    virtual void showProgress(long /*value*/, const std::string& /*caption*/) {}
    virtual void appendListing(const std::string& /*text*/) {}
    virtual void showProgramPanel(bool /*visible*/) {}
    virtual void showSetup(const RecorderSetup& /*setup*/) {}
    virtual void showTimes(const std::string& /*total*/, const std::string& /*preTrigger*/) {}

    // Events to the host.
    virtual void raiseProgramExit() {}
    virtual void raiseProgramStoreSettings() {}
};
