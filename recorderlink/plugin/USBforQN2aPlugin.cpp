/*
 * Plugin entry point: installs one process-wide QtUserInteraction while the plugin object lives
 * and makes ctlQN2USB controls for the host.
 */
#include "recorderlink/plugin/USBforQN2aPlugin.h"

#include "recorderlink/plugin/QtUserInteraction.h"
#include "recorderlink/plugin/ctlQN2USB.h"

namespace {
QtUserInteraction& pluginInteraction() {
    static QtUserInteraction ui;
    return ui;
}
} // namespace

USBforQN2aPlugin::USBforQN2aPlugin() {
    setUserInteraction(&pluginInteraction());
}

USBforQN2aPlugin::~USBforQN2aPlugin() {
    // The interaction is uninstalled together with the plugin object.
    setUserInteraction(nullptr);
}

ctlQN2USBInterface* USBforQN2aPlugin::createControl(QWidget* parent) {
    return new ctlQN2USB(parent);
}
