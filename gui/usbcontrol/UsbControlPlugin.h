#pragma once

#include "gui/usbcontrol/UsbControlInterface.h"

#include <QObject>

// The plugin's root object: makes USB controls for the host.
class UsbControlPlugin final : public QObject, public UsbControlFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID UsbControlFactoryIid FILE "usbforqn2a.json")
    Q_INTERFACES(UsbControlFactory)

public:
    UsbControlPlugin();
    ~UsbControlPlugin() override;

    UsbControlInterface* createControl(QWidget* parent) override;
    std::string description() const override { return "USB download for QuenloII"; }
};
