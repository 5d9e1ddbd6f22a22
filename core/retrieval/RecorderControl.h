#pragma once

#include <string>

// The USB control as the retrieval and programming windows use it. The windows hold the
// plugin's control behind it; tests and benchmarks hold UsbControlLogic (RecorderControlOf).
class RecorderControl {
public:
    virtual ~RecorderControl() = default;

    virtual void InitCable() = 0;
    virtual bool bCableOpen() const = 0;
    // Full path of the data set without extension.
    virtual void setFileNameRoot(const std::string& vsFileNameRootWithPath) = 0;
    virtual void SetUserValues(bool vbMetres, const std::string& vsComment,
                               const std::string& vsUnitRes, const std::string& vsTimeDate) = 0;
    // rlErrorCode: left unchanged on success; any other value is a failure.
    virtual void StoreTestToFile(long& rlErrorCode) = 0;
    // Why the last store failed and which files it kept, one line; empty when not known.
    virtual std::string storeFailureCause() const { return {}; }
    virtual void CheckForSettings() = 0;
    // Throws NumberedError 8193 without a recorder.
    virtual void SetForProgram() = 0;
};

// Any object with the control's operations (the plugin's interface, UsbControlLogic) as a
// RecorderControl. The object is not owned.
template <typename Control> class RecorderControlOf final : public RecorderControl {
public:
    explicit RecorderControlOf(Control& control) : control_(control) {}

    void InitCable() override { control_.InitCable(); }
    bool bCableOpen() const override { return control_.bCableOpen(); }
    void setFileNameRoot(const std::string& root) override { control_.setFileNameRoot(root); }
    void SetUserValues(bool vbMetres, const std::string& vsComment, const std::string& vsUnitRes,
                       const std::string& vsTimeDate) override {
        control_.SetUserValues(vbMetres, vsComment, vsUnitRes, vsTimeDate);
    }
    void StoreTestToFile(long& rlErrorCode) override { control_.StoreTestToFile(rlErrorCode); }
    std::string storeFailureCause() const override { return control_.storeFailureCause(); }
    void CheckForSettings() override { control_.CheckForSettings(); }
    void SetForProgram() override { control_.SetForProgram(); }

private:
    Control& control_;
};
