#pragma once

#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;

namespace zarvex {

// A button the tests and the window find by its object name.
QPushButton* NamedButton(const QString& text, const char* name);
// A read-only table chosen a whole row at a time, its last column stretched.
QTableWidget* RowTable(const char* name, const QStringList& headers);

}  // namespace zarvex
