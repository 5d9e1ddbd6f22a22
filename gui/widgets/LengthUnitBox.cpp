/*
 * Places the given metres and feet buttons side by side in a named, labelled group box with narrow
 * margins, and returns that box.
 */
#include "gui/widgets/LengthUnitBox.h"

#include "gui/widgets/WidgetNames.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

QGroupBox* lengthUnitBox(QRadioButton* metres, QRadioButton* feet) {
    auto* box = named(new QGroupBox, "framFeetOrMetres", "Length unit");
    auto* units = new QHBoxLayout(box);
    units->setContentsMargins(6, 2, 6, 2);
    units->addWidget(metres);
    units->addWidget(feet);
    return box;
}
