#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "team/company_screen.h"
#include "team/pg_connection.h"
#include "team/team_admin.h"

namespace zarvex {

// All the administrator's screen shows but the log, read in one go.
struct TCompanyData {
  std::vector<team::TTechnicianInfo> technicians;
  std::vector<team::TBranchInfo> branches;
  std::vector<team::TSiteInfo> sites;
  std::vector<team::TLaptopSync> laptops;
};

// The administrator's connection and work, on a thread of its own: the
// dialog never waits on the network, and its closing ends the work at once
// (the wait in hand is cut within a tenth of a second). Answers come as
// signals on the dialog's thread.
class TCompanyWorker : public QObject {
  Q_OBJECT

 public:
  explicit TCompanyWorker(QObject* parent = nullptr);
  ~TCompanyWorker() override;

  // Checks that the login administers the company; a password that worked
  // is kept where libpq looks for it (empty: one kept already).
  void SignIn(const team::TServerAddress& address, const QString& password);
  void Load();
  void LoadLog(const team::TLogFilter& filter);
  // One action; `told` is the status line's sentence once the server took it.
  // Everything is read again after it.
  void Act(const QString& told, std::function<void(team::TPgConnection&)> action);

 signals:
  void SignedIn(bool ok, const QString& text);
  void Loaded(const TCompanyData& data);
  void LogLoaded(const std::vector<team::TLogEntry>& rows);
  // How the last action, or a read, ended, as the status line tells it.
  void Told(bool ok, const QString& text);

 private:
  void Post(std::function<void()> job);
  // The connection, opened again when the last one was lost.
  team::TPgConnection& Server();
  // Runs `job`; a failure is told, and a lost connection dropped.
  bool Try(const std::function<void()>& job);

  QThread thread_;
  std::unique_ptr<QObject> context_;
  std::atomic<bool> stop_{false};
  // Used on the worker's thread only.
  std::string conninfo_;
  std::unique_ptr<team::TPgConnection> server_;
};

}  // namespace zarvex
