/*
 * Runs the company-server work on a thread of its own and hands the results back to the window's
 * thread. Each public call copies the current state_ as a base and posts a job through Post to
 * context_, which lives on thread_. The job runs against TWork's own site-store connection, then
 * posts a lambda back to this object, which updates state_ and emits signals. Sync lets only one
 * exchange run at a time; a request made meanwhile runs after it. Finish ends the thread: it first
 * allows an optional last sync, then raises stop_ if the time limit passes.
 */
#include "ui/team_worker.h"

#include <QDeadlineTimer>
#include <functional>

#include "settings/russian_plural.h"
#include "sites/database_path.h"
#include "sites/field_changes.h"
#include "sites/site_store.h"
#include "sites/utc_time.h"
#include "team/team_join.h"
#include "team/team_sync.h"

namespace zarvex {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The failure as the status line tells it, and what it says of the server.
void Record(TTeamState& s, const std::exception& e, TTeamState::Reach reach) {
  // The exception's own text becomes the line the installer reads.
  s.problem = Q(e.what());
  s.reach = reach;
}

}  // namespace

// Builds the line in a fixed order: whether the laptop has joined, the last sync time in local
// form, what is still waiting, what was refused, whether the server can be reached, and whether a
// sync is running.
QString TeamStatusText(const TTeamState& s) {
  if (!s.joined) return QStringLiteral("Сервер компании не подключён");
  QString text = s.lastSync.isEmpty()
                     ? QStringLiteral("Ещё не синхронизировано")
                     : QStringLiteral("Синхронизировано %1").arg(Q(sites::LocalText(s.lastSync.toStdString())));
  // Both counts are spelled out whenever either one is non-zero, so a zero count still appears
  // beside the other.
  const int waiting = s.changesWaiting + s.snapshotsWaiting;
  text += waiting == 0 ? QStringLiteral("; всё отправлено")
                       : QStringLiteral("; ждут отправки: %1, %2")
                             .arg(Q(Counted(s.changesWaiting, "изменение", "изменения", "изменений")),
                                  Q(Counted(s.snapshotsWaiting, "снимок", "снимка", "снимков")));
  if (s.refused > 0) {
    text += QStringLiteral("; сервер не принял %1: %2").arg(s.refused).arg(s.refusedReason);
  }
  switch (s.reach) {
    case TTeamState::Reach::Reachable: text += QStringLiteral("; сервер доступен"); break;
    case TTeamState::Reach::Unreachable: text += QStringLiteral("; сервер недоступен"); break;
    case TTeamState::Reach::Refused: text += QStringLiteral("; сервер отказал"); break;
    // Unknown adds nothing, so a laptop that has not talked to the server since start says nothing
    // about it.
    case TTeamState::Reach::Unknown: break;
  }
  if (s.syncing) text += QStringLiteral("; синхронизация…");
  return text;
}

// Lives on the worker's thread: its own connection to the site database,
// opened at first use and kept (its check of the file runs once).
class TTeamWorker::TWork {
 public:
  TWork(std::string path, const std::atomic<bool>* stop) : path_(std::move(path)), stop_(stop) {}

  // Opened on first use, which is always a job on the worker's thread, so the connection is
  // created on the thread that uses it.
  sites::TSiteStore& Store() {
    if (!store_) {
      sites::TStoreOptions options;
      // The flag that Finish raises is handed to the store, so the store's work can be cut short
      // when the window closes.
      options.stop.flag = stop_;
      // The window's own connection keeps the daily copies.
      options.dailyBackups = 0;
      store_ = std::make_unique<sites::TSiteStore>(path_, options);
    }
    return *store_;
  }

  // The local counts and address; `s` keeps what the last exchange found.
  void Count(TTeamState& s) {
    try {
      sites::TSiteStore& store = Store();
      const team::TServerAddress a = team::ServerAddress(store);
      const team::TSyncStatus status = team::SyncStatus(store);
      // An empty host means the laptop has not joined; server then stays empty.
      s.joined = !a.host.empty();
      s.address = a;
      s.server = s.joined ? Q(a.host + ":" + a.port + "/" + a.database + " (" + a.user + ")") : QString();
      s.lastSync = Q(status.lastSync);
      s.changesWaiting = status.changesWaiting;
      s.snapshotsWaiting = status.snapshotsWaiting;
      s.refused = static_cast<int>(status.refused.size());
      s.refusedReason = status.refused.empty() ? QString() : Q(status.refused.front().second);
      s.role = Q(status.role);
      s.administratorLogin = Q(store.Meta("team.admin"));
      // A failure found by this exchange takes precedence over the one the store last recorded.
      if (s.problem.isEmpty()) s.problem = Q(status.lastProblem);
    } catch (const std::exception& e) {
      // Another program holds the database, or it cannot be used: told, and
      // the next sync tries again.
      s.problem = Q(e.what());
    }
  }

  // True when something came in.
  bool SyncOnce(TTeamState& s, std::chrono::seconds deadline) {
    bool took = false;
    try {
      sites::TSiteStore& store = Store();
      const team::TServerAddress a = team::ServerAddress(store);
      // Not joined: no connection is tried and nothing counts as taken.
      if (a.host.empty()) return false;
      // The deadline goes into the connection settings, so a server that does not answer costs at
      // most that long.
      team::TPgConnection server(team::ConnInfo(a, deadline), stop_);
      const team::TSyncReport r = team::Sync(store, server);
      // Any site, change or snapshot that came in counts; for example 0 + 3 + 0 makes took true.
      took = r.sitesTaken + r.changesTaken + r.snapshotsTaken > 0;
      s.reach = TTeamState::Reach::Reachable;
      s.problem.clear();
    } catch (const team::TeamForbidden& e) {
      Record(s, e, TTeamState::Reach::Refused);
    } catch (const team::TeamUnreachable& e) {
      Record(s, e, TTeamState::Reach::Unreachable);
    } catch (const std::exception& e) {
      // A failure that says nothing about the server keeps the reach found earlier.
      Record(s, e, s.reach);
    }
    return took;
  }

 private:
  std::string path_;
  const std::atomic<bool>* stop_;
  std::unique_ptr<sites::TSiteStore> store_;
};

TTeamWorker::TTeamWorker(QString databasePath, QObject* parent)
    : QObject(parent), work_(std::make_unique<TWork>(databasePath.toStdString(), &stop_)) {
  thread_.setObjectName(QStringLiteral("team sync"));
  // Jobs are queued to this object; because it was moved to thread_, each job runs there in the
  // order it was posted.
  context_ = std::make_unique<QObject>();
  context_->moveToThread(&thread_);
  thread_.start();
  // The first counts are fetched at once, so the status line fills without waiting for a sync.
  RefreshState();
}

// No time for a last sync: the thread is told to stop, and the destructor waits until it has
// ended.
TTeamWorker::~TTeamWorker() { Finish(std::chrono::milliseconds(0)); }

void TTeamWorker::Post(std::function<void(TWork&)> job) {
  // After Finish, new jobs are dropped, because the thread will no longer run them.
  if (finished_) return;
  QMetaObject::invokeMethod(context_.get(), [this, job = std::move(job)] { job(*work_); }, Qt::QueuedConnection);
}

void TTeamWorker::Publish(const TTeamState& state) {
  // Delivered on the window's thread.
  QMetaObject::invokeMethod(
      this,
      [this, state] {
        // The base was copied before the job ran, so a sync started in the meantime would be
        // marked as not running; the flag currently held is kept instead.
        const bool syncing = state_.syncing;
        state_ = state;
        state_.syncing = syncing;
        emit StateChanged();
      },
      Qt::QueuedConnection);
}

void TTeamWorker::RefreshState() {
  // Copied on the window's thread; the job works only on its copy, so state_ is never touched from
  // the worker.
  const TTeamState base = state_;
  Post([this, base](TWork& w) {
    TTeamState s = base;
    w.Count(s);
    Publish(s);
  });
}

void TTeamWorker::RememberAdministrator(const QString& login) {
  const std::string who = login.toStdString();
  const TTeamState base = state_;
  Post([this, who, base](TWork& w) {
    TTeamState s = base;
    try {
      sites::TSiteStore& store = w.Store();
      // Written only when the login differs, which saves a write transaction each time the same
      // administrator signs in.
      if (store.Meta("team.admin") != who) {
        store.BeforeWrite();
        sites::TTransaction t(store.Database());
        store.SetMeta("team.admin", who);
        t.Commit();
      }
    } catch (const std::exception&) {
      // Only a convenience: the login is asked again next time.
    }
    // Runs even when the write failed, so the window still gets fresh counts.
    w.Count(s);
    Publish(s);
  });
}

void TTeamWorker::Sync() {
  // One exchange at a time. Any number of requests made meanwhile become a single follow-up sync.
  if (state_.syncing) {
    syncQueued_ = true;
    return;
  }
  state_.syncing = true;
  emit StateChanged();
  const TTeamState base = state_;
  Post([this, base](TWork& w) {
    TTeamState s = base;
    s.problem.clear();
    // Fifteen seconds per connection attempt, so a dead network ends the sync with a failure
    // instead of leaving it hanging.
    const bool took = w.SyncOnce(s, std::chrono::seconds(15));
    w.Count(s);
    s.syncing = false;
    QMetaObject::invokeMethod(
        this,
        [this, s, took] {
          // The whole result replaces state_, including syncing = false, before any signal is
          // emitted.
          state_ = s;
          emit StateChanged();
          emit Synced(took);
          // The queued sync starts only after the previous result has been shown, so the two
          // exchanges never overlap.
          if (syncQueued_) {
            syncQueued_ = false;
            Sync();
          }
        },
        Qt::QueuedConnection);
  });
}

void TTeamWorker::Join(const team::TServerAddress& address, const QString& password) {
  const std::string secret = password.toStdString();
  Post([this, address, secret](TWork& w) {
    bool ok = false;
    QString text;
    try {
      const team::TTechnicianLogin me =
          team::JoinServer(w.Store(), address, secret.empty() ? nullptr : &secret, &stop_);
      ok = true;
      text = QStringLiteral("Подключено: %1, филиал «%2», роль %3").arg(Q(me.login), Q(me.branch), Q(me.role));
      if (!me.seesCodes) text += QStringLiteral("; коды клавиатуры этой роли не видны");
    } catch (const std::exception& e) {
      text = Q(e.what());
    }
    // Starts from a fresh state instead of the base, so an earlier failure or reach is not carried
    // past the join.
    TTeamState s;
    w.Count(s);
    QMetaObject::invokeMethod(
        this,
        [this, ok, text, s] {
          state_ = s;
          emit StateChanged();
          emit JoinEnded(ok, text);
          // A successful join is followed straight away by a first exchange.
          if (ok) Sync();
        },
        Qt::QueuedConnection);
  });
}

void TTeamWorker::FetchLog(const QString& siteUid) {
  const std::string uid = siteUid.toStdString();
  Post([this, uid, siteUid](TWork& w) {
    QList<QStringList> rows;
    QString problem;
    try {
      const team::TServerAddress a = team::ServerAddress(w.Store());
      if (a.host.empty()) throw team::TeamError("Этот компьютер не подключён к серверу компании");
      // Uses the default connection settings, not the sync's fifteen-second deadline.
      team::TPgConnection server(team::ConnInfo(a), &stop_);
      for (const team::TSiteLogEntry& e : team::SiteLog(server, uid)) {
        // The field as the site's page names it.
        const int index = sites::FieldByWords(e.field);
        // A field name the page does not know is shown exactly as the server sent it.
        const std::string field = index < 0 ? e.field : sites::kSiteFieldWords[index];
        rows.append({Q(sites::LocalText(e.received)), Q(e.technician), Q(e.laptop), Q(field), Q(e.value),
                     Q(e.pushedBy)});
      }
    } catch (const std::exception& e) {
      problem = Q(e.what());
    }
    // siteUid goes back with the rows, so the receiver can tell which site's request this answer
    // belongs to.
    QMetaObject::invokeMethod(
        this, [this, siteUid, rows, problem] { emit LogReady(siteUid, rows, problem); }, Qt::QueuedConnection);
  });
}

void TTeamWorker::Finish(std::chrono::milliseconds limit) {
  if (finished_) return;
  // Truncated to whole seconds: a limit of 2500 ms gives the sync 2 s, and anything under 1000 ms
  // gives no last sync at all.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  if (seconds.count() > 0) {
    // Only when something waits to go; sending comes first, and a pull the
    // limit cuts goes on at the next start.
    Post([seconds](TWork& w) {
      TTeamState s;
      w.Count(s);
      if (s.joined && s.changesWaiting + s.snapshotsWaiting > 0) w.SyncOnce(s, seconds);
    });
  }
  // Set after the last-sync job has been posted, because Post drops jobs once this flag is set.
  finished_ = true;
  // quit is queued behind every job already posted, so the last sync runs before the thread stops.
  QMetaObject::invokeMethod(context_.get(), [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
  // If the limit passes, stop_ tells the running work to give up, and the second wait lasts until
  // it has done so.
  if (!thread_.wait(QDeadlineTimer(limit.count()))) {
    stop_ = true;
    thread_.wait();
  }
}

}  // namespace zarvex
