/*
 * Builds the plugin's scoped services around one function-static Qt interaction object, and
 * creates each USB control under the parent widget the host passes.
 */
#include "gui/usbcontrol/UsbControlPlugin.h"

#include "gui/usbcontrol/QtUserInteraction.h"
#include "gui/usbcontrol/UsbControl.h"

namespace {
QtUserInteraction& pluginInteraction() {
    static QtUserInteraction ui;
    return ui;
}
} // namespace

UsbControlPlugin::UsbControlPlugin() : installed_(servicesWith(pluginInteraction())) {}

UsbControlInterface* UsbControlPlugin::createControl(QWidget* parent) {
    return new UsbControl(parent);
}
