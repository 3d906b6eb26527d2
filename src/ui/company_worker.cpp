/*
 * Runs the company administrator's database work on a thread of its own. Each public call posts a
 * lambda to a QObject that lives on that thread, and results come back to the owner's thread as
 * queued signals. Server() opens the connection when it is first needed, using the conninfo stored
 * by a successful SignIn. Try drops the connection when the server proves unreachable, so the next
 * job reconnects. The stop_ flag is shared with every job and every connection, and the destructor
 * sets it before quitting the thread.
 */
#include "ui/company_worker.h"

#include "team/pgpass.h"

namespace zarvex {

TCompanyWorker::TCompanyWorker(QObject* parent) : QObject(parent) {
  thread_.setObjectName(QStringLiteral("company"));
  // context_ is created without a parent so that it can be moved to thread_; queued calls on it
  // then run on that thread.
  context_ = std::make_unique<QObject>();
  context_->moveToThread(&thread_);
  thread_.start();
}

TCompanyWorker::~TCompanyWorker() {
  stop_ = true;
  // The quit is queued behind jobs already posted; those jobs see stop_ and return at once, so
  // wait() is not held up by them.
  QMetaObject::invokeMethod(context_.get(), [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
  thread_.wait();
  // The connection was made on the worker's thread and is closed here,
  // once that thread has ended.
  server_.reset();
}

void TCompanyWorker::Post(std::function<void()> job) {
  QMetaObject::invokeMethod(
      context_.get(),
      [this, job = std::move(job)] {
        // stop_ is read when the job runs, not when it is posted, so work queued before
        // destruction is skipped.
        if (!stop_) job();
      },
      Qt::QueuedConnection);
}

team::TPgConnection& TCompanyWorker::Server() {
  // conninfo_ is the one set by the last successful SignIn; after Try resets server_, the next
  // call opens a fresh connection.
  if (!server_) server_ = std::make_unique<team::TPgConnection>(conninfo_, &stop_);
  return *server_;
}

bool TCompanyWorker::Try(const std::function<void()>& job) {
  QString problem;
  try {
    job();
    return true;
  } catch (const team::TeamStopped&) {
    return false;
  } catch (const team::TeamUnreachable& e) {
    server_.reset();
    problem = QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    problem = QString::fromStdString(e.what());
  }
  // Try runs on the worker thread; queuing onto this object makes Told fire on the owner's thread.
  QMetaObject::invokeMethod(this, [this, problem] { emit Told(false, problem); }, Qt::QueuedConnection);
  return false;
}

void TCompanyWorker::SignIn(const team::TServerAddress& address, const QString& password) {
  const std::string secret = password.toStdString();
  Post([this, address, secret] {
    bool ok = false;
    QString text;
    try {
      const std::string conninfo = team::ConnInfo(address);
      // The new connection is built apart from server_, so a failed or refused sign-in leaves the
      // current connection in place.
      auto server = std::make_unique<team::TPgConnection>(
          secret.empty() ? conninfo : team::WithPassword(conninfo, secret), &stop_);
      if (!team::IsAdministrator(*server)) {
        throw team::TeamForbidden("Вход " + address.user + " не администратор компании: этот экран только для него");
      }
      // Kept only once it worked, so a mistyped one never replaces it.
      if (!secret.empty()) team::KeepPassword(address, secret);
      // conninfo_ holds the address without the secret, so a reopen by Server() relies on the
      // password kept above or kept before.
      conninfo_ = conninfo;
      server_ = std::move(server);
      ok = true;
      text = QStringLiteral("Вход администратора %1").arg(QString::fromStdString(address.user));
    } catch (const team::TeamStopped&) {
      return;
    } catch (const std::exception& e) {
      text = QString::fromStdString(e.what());
    }
    QMetaObject::invokeMethod(this, [this, ok, text] { emit SignedIn(ok, text); }, Qt::QueuedConnection);
  });
}

void TCompanyWorker::Load() {
  Post([this] {
    TCompanyData data;
    // All four reads share one Try: any failure emits Told(false) and no Loaded, so partial data
    // never reaches the dialog.
    const bool ok = Try([&] {
      team::TPgConnection& s = Server();
      data.technicians = team::TechniciansOverview(s);
      data.branches = team::BranchesOverview(s);
      data.sites = team::SitesOverview(s);
      data.laptops = team::Laptops(s);
    });
    if (ok) QMetaObject::invokeMethod(this, [this, data] { emit Loaded(data); }, Qt::QueuedConnection);
  });
}

void TCompanyWorker::LoadLog(const team::TLogFilter& filter) {
  Post([this, filter] {
    std::vector<team::TLogEntry> rows;
    if (Try([&] { rows = team::CompanyLog(Server(), filter); })) {
      QMetaObject::invokeMethod(this, [this, rows] { emit LogLoaded(rows); }, Qt::QueuedConnection);
    }
  });
}

void TCompanyWorker::Act(const QString& told, std::function<void(team::TPgConnection&)> action) {
  Post([this, told, action = std::move(action)] {
    if (Try([&] { action(Server()); })) {
      QMetaObject::invokeMethod(this, [this, told] { emit Told(true, told); }, Qt::QueuedConnection);
    }
  });
  // Load is posted after the action on the same queue, so the reread always runs after the action,
  // whether or not the action succeeded.
  Load();
}

}  // namespace zarvex
