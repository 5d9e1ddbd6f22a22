#pragma once

#include "gui/usbcontrol/UsbControlInterface.h"
#include "core/base/Services.h"

#include <QObject>

// The plugin's root object: makes USB controls for the host. While it exists, the plugin's core
// speaks to the person through Qt dialogs.
class UsbControlPlugin final : public QObject, public UsbControlFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID UsbControlFactoryIid FILE "usbforqn2a.json")
    Q_INTERFACES(UsbControlFactory)

public:
    UsbControlPlugin();

    UsbControlInterface* createControl(QWidget* parent) override;
    std::string description() const override { return "USB download for QuenloII"; }

private:
    ScopedServices installed_;
};
