#pragma once
// A drop-down list whose items carry a parallel list of values (the codes
// stored for the texts the operator sees).

#include "platform/uClasses.h"

#include <QComboBox>

#include <string>

class TSmartComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSmartComboBox(QWidget* parent = nullptr);

    TStringList Values;
    // Delete clears the selection.
    bool PermitDelete = true;

    // The trimmed value of the selected item; empty when nothing is selected
    // or Values is shorter than the items.
    std::string ValueSelected() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
