#pragma once

#include <QDialog>
#include <vector>

#include "team/pg_connection.h"
#include "ui/company_worker.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace zarvex {

// «Компания…»: the company's technicians, branches, sites, log and laptops
// for its administrator, over the server's own administrator functions.
// The administrator signs in once (the password kept as the technician's
// is); every action is told in the status line and kept in the company's
// log. All network work runs on the dialog's own worker.
class TCompanyDialog : public QDialog {
  Q_OBJECT

 public:
  // `address`: this laptop's server; the administrator's login replaces
  // its user (`login`: the one that signed in last here, if any).
  TCompanyDialog(const team::TServerAddress& address, const QString& login, QWidget* parent = nullptr);

  QTabWidget* Pages() const { return pages_; }
  QLabel* Status() const { return status_; }
  bool SignedIn() const { return signedIn_; }
  // The rows of the log shown now, as "Экспорт CSV…" writes them.
  const std::vector<team::TLogEntry>& LogRows() const { return logRows_; }
  // Writes the log shown now; false with the reason in the status line.
  bool ExportLog(const QString& path);
  // What the worker's answers do, open to a picture of the pages without a server.
  void ShowSignedIn();
  void ShowData(const TCompanyData& data);
  void ShowLog(const std::vector<team::TLogEntry>& rows);

 signals:
  // The administrator's login, once it signed in (to offer it next time).
  void AdministratorSignedIn(const QString& login);

 private:
  QWidget* BuildTechnicians();
  QWidget* BuildBranches();
  QWidget* BuildSites();
  QWidget* BuildLog();
  QWidget* BuildLaptops();
  void SignIn();
  void ShowLaptops();
  void Tell(bool ok, const QString& text);
  void Act(const QString& told, std::function<void(team::TPgConnection&)> action);
  // The technician of the selected row, if any.
  const team::TTechnicianInfo* ChosenTechnician() const;
  QString ChosenText(QTableWidget* table, int column) const;
  QStringList BranchNames() const;
  void AddTechnician();
  void ChangeTechnician();
  void NewPassword();
  void RemoveTechnician();
  void AddBranch();
  void RenameBranch();
  void RemoveBranch();
  void MoveSite();
  void AskLog();
  void Enable();

  team::TServerAddress address_;
  TCompanyWorker worker_;
  TCompanyData data_;
  std::vector<team::TLogEntry> logRows_;
  bool signedIn_ = false;
  QLineEdit* login_ = nullptr;
  QLineEdit* password_ = nullptr;
  QPushButton* signIn_ = nullptr;
  QWidget* signInRow_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTableWidget* technicians_ = nullptr;
  QTableWidget* branches_ = nullptr;
  QTableWidget* sites_ = nullptr;
  QComboBox* moveTo_ = nullptr;
  QTableWidget* log_ = nullptr;
  QComboBox* logLogin_ = nullptr;
  QComboBox* logBranch_ = nullptr;
  QLineEdit* logSite_ = nullptr;
  QCheckBox* logFromOn_ = nullptr;
  QCheckBox* logToOn_ = nullptr;
  QDateEdit* logFrom_ = nullptr;
  QDateEdit* logTo_ = nullptr;
  QTableWidget* laptops_ = nullptr;
  QSpinBox* days_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace zarvex
