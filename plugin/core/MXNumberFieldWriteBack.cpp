// MXNumberField's one widget routine, compiled with the folder's widgets (mx_core_widgets) so that
// what links the rest of the folder links no widget.
#include "plugin/core/MXNumberField.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace mx {

void MXNumberField::writeBack(QLineEdit* field, double value) {
    if (!field) return;
    bool ok = false;
    if (field->text().trimmed().toDouble(&ok) == value && ok) return;
    const QSignalBlocker block(field);
    field->setText(QString::number(value + 0.0, 'g', 17));
}

}  // namespace mx
