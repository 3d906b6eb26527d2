/*
 * Two small factories for dialog widgets. Each gives its widget an object name taken from a
 * Latin-1 string, so windows and tests can find it. Each returns the widget without a parent, so
 * it belongs to whichever layout it is added to.
 */
#include "ui/dialog_widgets.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace zarvex {

QPushButton* NamedButton(const QString& text, const char* name) {
  auto* button = new QPushButton(text);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QTableWidget* RowTable(const char* name, const QStringList& headers) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
  table->setObjectName(QString::fromLatin1(name));
  table->setHorizontalHeaderLabels(headers);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

}  // namespace zarvex
