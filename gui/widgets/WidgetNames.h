#pragma once

#include <QString>
#include <QWidget>

// The object name tests find a control by, and the name a screen reader says.
template <typename W> W* named(W* w, const char* name, const QString& accessible) {
    w->setObjectName(name);
    w->setAccessibleName(accessible);
    return w;
}
