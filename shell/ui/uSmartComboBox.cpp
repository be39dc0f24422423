/*
 * Finds the stored value by the selected item's index, so Values must keep the order of the items.
 */
#include "shell/ui/uSmartComboBox.h"

#include "platform/uSysUtils.h"

#include <QKeyEvent>

TSmartComboBox::TSmartComboBox(QWidget* parent) : QComboBox(parent) { setEditable(false); }

std::string TSmartComboBox::ValueSelected() const
{
    const int i = currentIndex();
    if (i < 0 || i >= Values.Count()) return {};
    return Trim(Values[i]);
}

void TSmartComboBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete && PermitDelete) {
        // Index -1 selects nothing, so ValueSelected then returns an empty string.
        setCurrentIndex(-1);
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}
