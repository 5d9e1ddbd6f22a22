#pragma once

#include "recorderlink/plugin/ctlQN2USBInterface.h"

#include <QObject>

// The plugin's root object: makes USB controls for the host.
class USBforQN2aPlugin final : public QObject, public ctlQN2USBFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ctlQN2USBFactory_iid FILE "usbforqn2a.json")
    Q_INTERFACES(ctlQN2USBFactory)

public:
    USBforQN2aPlugin();
    ~USBforQN2aPlugin() override;

    ctlQN2USBInterface* createControl(QWidget* parent) override;
    std::string sDescription() const override { return "USB download for QuenloII"; }
};
