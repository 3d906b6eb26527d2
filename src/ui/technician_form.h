#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

#include "team/team_admin.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zarvex {

// What the administrator types for a technician: a new one (login, branch,
// role, codes, password), a change of one (branch, role, codes), or a new
// password. Everything is checked here before anything is sent.
class TTechnicianForm : public QDialog {
  Q_OBJECT

 public:
  enum class TKind { Add, Change, Password };
  // `known`: the logins there are already; `branches`: to choose from.
  TTechnicianForm(TKind kind, const QStringList& branches, const QStringList& known, QWidget* parent = nullptr);
  // A change starts from what the technician has.
  void Show(const QString& login, const QString& branch, team::TRole role, bool seesCodes);

  QString Login() const;
  QString Branch() const;
  team::TRole Role() const;
  bool SeesCodes() const;
  QString Password() const;
  // Why what is typed cannot go (empty: it can).
  QString Problem() const;

  static QString RoleWords(const QString& role);
  // 16 letters and digits from the system's secure source, none that
  // reads like another (0/O, 1/l/I).
  static QString GeneratedPassword();

 private:
  void TryAccept();

  TKind kind_;
  QStringList known_;
  QLineEdit* login_ = nullptr;
  QComboBox* branch_ = nullptr;
  QComboBox* role_ = nullptr;
  QCheckBox* codes_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* again_ = nullptr;
  QLabel* generated_ = nullptr;
  QLabel* problem_ = nullptr;
};

}  // namespace zarvex
