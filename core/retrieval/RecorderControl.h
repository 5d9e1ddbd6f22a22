#pragma once

#include <string>

// The USB control as the retrieval and programming windows use it. The windows hold the
// plugin's control behind it; tests and benchmarks hold UsbControlLogic (RecorderControlOf).
class RecorderControl {
public:
    virtual ~RecorderControl() = default;

    virtual void initCable() = 0;
    virtual bool cableOpen() const = 0;
    // Full path of the data set without extension.
    virtual void setFileNameRoot(const std::string& fileNameRootWithPath) = 0;
    virtual void setUserValues(bool metres, const std::string& comment,
                               const std::string& unitRes, const std::string& timeDate) = 0;
    // errorCode: left unchanged on success; any other value is a failure.
    virtual void storeTestToFile(long& errorCode) = 0;
    // Why the last store failed and which files it kept, one line; empty when not known.
    virtual std::string storeFailureCause() const { return {}; }
    virtual void checkForSettings() = 0;
    // Throws NumberedError 8193 without a recorder.
    virtual void setForProgram() = 0;
};

// Any object with the control's operations (the plugin's interface, UsbControlLogic) as a
// RecorderControl. The object is not owned.
template <typename Control> class RecorderControlOf final : public RecorderControl {
public:
    explicit RecorderControlOf(Control& control) : control_(control) {}

    void initCable() override { control_.initCable(); }
    bool cableOpen() const override { return control_.cableOpen(); }
    void setFileNameRoot(const std::string& root) override { control_.setFileNameRoot(root); }
    void setUserValues(bool metres, const std::string& comment, const std::string& unitRes,
                       const std::string& timeDate) override {
        control_.setUserValues(metres, comment, unitRes, timeDate);
    }
    void storeTestToFile(long& errorCode) override { control_.storeTestToFile(errorCode); }
    std::string storeFailureCause() const override { return control_.storeFailureCause(); }
    void checkForSettings() override { control_.checkForSettings(); }
    void setForProgram() override { control_.setForProgram(); }

private:
    Control& control_;
};
