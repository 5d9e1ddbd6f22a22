#pragma once

class QGroupBox;
class QRadioButton;

// The frame "framFeetOrMetres" holding the metres and feet choices side by side.
QGroupBox* lengthUnitBox(QRadioButton* metres, QRadioButton* feet);
