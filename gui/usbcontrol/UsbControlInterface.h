#pragma once

// The USB control as its host sees it: shared by the control plugin usbforqn2a and the program
// that hosts it. The host loads the plugin with QPluginLoader, asks its root object for
// UsbControlFactory and creates one control per window.
//
//     QPluginLoader loader(UsbControlPluginName);
//     auto* factory = qobject_cast<UsbControlFactory*>(loader.instance());
//     UsbControlInterface* ctl = factory->createControl(window);
//     layout->addWidget(ctl->widget());
//     QObject::connect(ctl->widget(), UsbControlSignals::programExit(), window, SLOT(...));
//
// Operations throw NumberedError (settings/NumberedError.h), the error triple, for the errors
// the host must report: 8193 "QuenloII_USB" "QuenloII not found" from setForProgram, and the
// device connection's errors when the device library cannot be loaded.

#include <QtPlugin>

#include <string>

class QWidget;

class UsbControlInterface {
public:
    virtual ~UsbControlInterface() = default;

    // The control's surface. It owns the control: deleting the widget (or its parent) deletes
    // the control. Its signals programExit() and programStoreSettings() are the events.
    virtual QWidget* widget() = 0;

    // Opens the connection if needed and shows its state.
    virtual void initCable() = 0;
    // Property sFileNameRoot (write-only): full path of the data set without extension.
    virtual void setFileNameRoot(const std::string& fileNameRootWithPath) = 0;
    // Shows the programming panel with the recorder's setup; throws 8193 without a recorder.
    virtual void setForProgram() = 0;
    // n = 1 gives the recorder's serial number; anything else changes nothing.
    virtual void getNthValue(long n, long& value, std::string& ident) = 0;
    // Stores the recorder's test under the file-name root. errorCode: 1 without a recorder,
    // another non-zero code when the test could not be stored whole; unchanged on success.
    virtual void storeTestToFile(long& errorCode) = 0;
    // Why the last storeTestToFile failed and which files it kept, one line (empty after a
    // store that succeeded): what the host shows below its own message.
    virtual std::string storeFailureCause() const = 0;
    virtual void setUserValues(bool metres, const std::string& comment,
                               const std::string& unitRes, const std::string& timeDate) = 0;
    // Shows the serial number and appends the calibration listing.
    virtual void checkForSettings() = 0;
    virtual void closeCable() = 0;
    // Property cableOpen (read-only).
    virtual bool cableOpen() const = 0;
};

class UsbControlFactory {
public:
    virtual ~UsbControlFactory() = default;
    // A new control whose widget is a child of parent.
    virtual UsbControlInterface* createControl(QWidget* parent) = 0;
    // "USB download for QuenloII".
    virtual std::string description() const = 0;
};

#define UsbControlFactoryIid "USB_QN2.ctlQN2USB/1.1"
Q_DECLARE_INTERFACE(UsbControlFactory, UsbControlFactoryIid)

// File name of the plugin for QPluginLoader (found beside the program or on the library path).
inline constexpr const char* UsbControlPluginName = "usbforqn2a";

// Signal signatures of the control's events, for QObject::connect on widget().
namespace UsbControlSignals {
inline const char* programExit() {
    return SIGNAL(programExit());
}
inline const char* programStoreSettings() {
    return SIGNAL(programStoreSettings());
}
} // namespace UsbControlSignals
