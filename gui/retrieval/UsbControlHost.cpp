/*
 * Finds and loads the USB control plugin, then hands out controls made by its factory. loaded()
 * keeps one static loader, tries each candidate folder in turn and collects the error text of
 * every failed try. createControl and pluginFile both go through it, so whichever is called first
 * starts the search.
 */
#include "gui/retrieval/UsbControlHost.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "gui/usbcontrol/UsbControlInterface.h"

#include <QCoreApplication>
#include <QPluginLoader>
#include <QStringList>

namespace {

struct Loaded {
    QPluginLoader loader;
    UsbControlFactory* factory = nullptr;
    QString errors;
};

// Beside the program first, then where the build put the plugin.
Loaded& loaded() {
    static Loaded l;
    // Only a found factory is remembered. After a failed search, each later call searches again,
    // with the error text reset.
    if (l.factory != nullptr) {
        return l;
    }
    QStringList folders{QCoreApplication::applicationDirPath()};
#ifdef QN2_USBFORQN2A_DIR
    folders << QStringLiteral(QN2_USBFORQN2A_DIR);
#endif
    l.errors.clear();
    for (const QString& folder : folders) {
        l.loader.setFileName(folder + '/' + QLatin1String(UsbControlPluginName));
        if (l.loader.load()) {
            l.factory = qobject_cast<UsbControlFactory*>(l.loader.instance());
            if (l.factory != nullptr) {
                return l;
            }
            // A library that loads but has no factory interface is unloaded, and its loader error
            // is still added below; two failed folders read "first error; second error".
            l.loader.unload();
        }
        l.errors += (l.errors.isEmpty() ? "" : "; ") + l.loader.errorString();
    }
    return l;
}

} // namespace

namespace UsbControlHost {

UsbControlInterface* createControl(QWidget* parent) {
    Loaded& l = loaded();
    if (l.factory == nullptr) {
        throw NumberedError(ErrorNumber::PluginNotLoaded, ErrorSource::Program,
                            "The USB control " + std::string(UsbControlPluginName) +
                                " could not be loaded: " + l.errors.toStdString());
    }
    return l.factory->createControl(parent);
}

QString pluginFile() {
    Loaded& l = loaded();
    return l.factory != nullptr ? l.loader.fileName() : QString();
}

} // namespace UsbControlHost
