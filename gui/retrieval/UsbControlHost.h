#pragma once

#include <QString>

class QWidget;
class UsbControlInterface;

// Loads the control plugin usbforqn2a once per program and makes its controls.
namespace UsbControlHost {

// A new control whose widget is a child of parent (and owned by it). Throws NumberedError
// PluginNotLoaded, source "QN2Analyze", when the plugin cannot be loaded.
UsbControlInterface* createControl(QWidget* parent);
// Where the plugin was loaded from, or empty before the first control.
QString pluginFile();

} // namespace UsbControlHost
