// The company's server in the window, against the tests' own PostgreSQL:
// joining through «Подключиться к серверу компании…» brings a colleague's
// site with who changed it and its server record; a server that is gone or
// silent is told in the status line, and the close is not held for it; a
// snapshot without the keypad codes never puts hidden codes in the window;
// «Компания…» is offered to the company's administrator alone, and what he
// does there reaches every laptop it concerns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTimer>

#include "../demo/window_stack.h"
#include "demo/session_wait.h"
#include "settings/russian_plural.h"
#include "settings/settings_format.h"
#include "sites/field_changes.h"
#include "sites/site_store.h"
#include "sites/utc_time.h"
#include "team/pgpass.h"
#include "team/team_sync.h"
#include "test_server.h"
#include "ui/company_dialog.h"
#include "ui/site_log_dialog.h"
#include "ui/technician_form.h"
#include "ui/sites_dialog.h"
#include "ui/team_join_dialog.h"
#include "ui/team_worker.h"
#include "ui/tmain_window.h"

namespace zarvex::team::test {
namespace {

// gtest takes ownership of the environment and runs it around all tests; assigning the result to a
// global makes the registration happen before main calls RUN_ALL_TESTS.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

std::string PanelFile(const std::string& codes) {
  TCFG cfg;
  cfg.Phone.fill("*");
  cfg.VpnAndId = "1700042";
  cfg.FirmwareVersion = 430;
  cfg.KeypadCode0 = codes;
  cfg.KeypadCode[0] = codes;
  return FormatSettings(cfg);
}

// WindowStack provides Start/Stop, the form and the temp dir. The window is built on *form, so
// TearDown destroys it before Stop.
class TeamWindowTest : public ::testing::Test, public zarvex::testing::WindowStack {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    window = std::make_unique<TMainWindow>(*form, dir.filePath(QStringLiteral("history")));
    // Both stores must exist, because Team() below dereferences the pointer without checking it.
    ASSERT_TRUE(window->Sites());
    ASSERT_TRUE(window->Team());
  }
  void TearDown() override {
    window.reset();
    Stop();
  }
  TTeamWorker& Team() { return *window->Team(); }
  // «Подключиться к серверу компании…» filled as the installer fills it.
  void JoinAs(const std::string& login, const std::string& password) {
    TTeamJoinDialog join(Team(), window.get());
    const TServerAddress a = server->As(login);
    join.findChild<QLineEdit*>(QStringLiteral("EditTeamHost"))->setText(QString::fromStdString(a.host));
    join.findChild<QLineEdit*>(QStringLiteral("EditTeamPort"))->setText(QString::fromStdString(a.port));
    join.findChild<QLineEdit*>(QStringLiteral("EditTeamDatabase"))->setText(QString::fromStdString(a.database));
    join.findChild<QLineEdit*>(QStringLiteral("EditTeamUser"))->setText(QString::fromStdString(a.user));
    join.findChild<QLineEdit*>(QStringLiteral("EditTeamCa"))->setText(QString::fromStdString(a.caFile));
    join.findChild<QLineEdit*>(QStringLiteral("EditTeamPassword"))->setText(QString::fromStdString(password));
    join.findChild<QPushButton*>(QStringLiteral("ButtonTeamConnect"))->click();
    ASSERT_TRUE(demo::WaitFor([&] { return join.result() == QDialog::Accepted; }, 20000))
        << join.findChild<QLabel*>(QStringLiteral("LabelTeamJoinProblem"))->text().toStdString();
  }
  bool SyncedWithoutProblem() {
    // Syncing must have finished and the server must be marked reachable; a sync that ended with a
    // problem fails this wait.
    return demo::WaitFor([&] { return !Team().State().syncing && Team().State().reach == TTeamState::Reach::Reachable; },
                         20000);
  }
  // Rows begin with the site name followed by more text, so a prefix match is used; -1 means "not
  // there yet" to the waits that poll this.
  int RowOf(QListWidget* list, const QString& start) {
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->text().startsWith(start)) return row;
    }
    return -1;
  }

  std::unique_ptr<TMainWindow> window;
};

TEST_F(TeamWindowTest, JoiningBringsAColleaguesSiteWithWhoChangedItAndItsServerRecord) {
  TLaptop olga("olga-laptop", "olga");
  const sites::TSite site = olga.store->CreateSite({0, "", "Аптека на Садовой", "ООО «Здоровье»"});
  olga.store->FileSnapshot(PanelFile("1234"), "read", site.id, "2026-11-01T10:00:00.000Z");
  olga.Sync();

  TSitesDialog dialog(*window, *window->Sites());
  dialog.show();
  auto* status = dialog.findChild<QLabel*>(QStringLiteral("LabelTeamStatus"));
  // Before joining, the status says there is no connection and manual sync is disabled.
  EXPECT_EQ(status->text(), QStringLiteral("Сервер компании не подключён"));
  EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("ButtonTeamSync"))->isEnabled());

  JoinAs("ivan", "ivan-password");
  ASSERT_TRUE(SyncedWithoutProblem()) << Team().State().problem.toStdString();
  // The colleague's site arrives in the open list without a click.
  ASSERT_TRUE(demo::WaitFor([&] { return RowOf(dialog.SiteList(), QStringLiteral("Аптека на Садовой")) >= 0; }, 5000));
  EXPECT_TRUE(status->text().startsWith(QStringLiteral("Синхронизировано "))) << status->text().toStdString();
  EXPECT_TRUE(status->text().contains(QStringLiteral("всё отправлено; сервер доступен"))) << status->text().toStdString();

  dialog.SiteList()->setCurrentRow(RowOf(dialog.SiteList(), QStringLiteral("Аптека на Садовой")));
  // Told as the colleague's laptop recorded it: the person and the machine.
  const QString changed = dialog.findChild<QLabel*>(QStringLiteral("LabelSiteChanged"))->text();
  // The label must carry the technician and the local-time form of the last change recorded on the
  // colleague's laptop.
  const sites::TFieldChange hers = olga.store->Changes(site.id).back();
  EXPECT_TRUE(changed.contains(QString::fromStdString(hers.technician))) << changed.toStdString();
  EXPECT_TRUE(changed.contains(QString::fromStdString(sites::LocalText(hers.made)))) << changed.toStdString();
  EXPECT_EQ(dialog.SnapshotTable()->rowCount(), 1);

  // An edit here goes to the server with the next sync, and shows in the log.
  dialog.findChild<QLineEdit*>(QStringLiteral("EditSiteAddress"))->setText(QStringLiteral("Садовая, 7"));
  dialog.findChild<QPushButton*>(QStringLiteral("ButtonSaveSite"))->click();
  // Recounting after the save is what brings changesWaiting up to 1.
  Team().RefreshState();
  ASSERT_TRUE(demo::WaitFor([&] { return Team().State().changesWaiting == 1; }, 5000));
  // The pending counts are plural-agreed: "1 изменение", "0 снимков".
  EXPECT_TRUE(status->text().contains(QStringLiteral("ждут отправки: 1 изменение, 0 снимков"))) << status->text().toStdString();
  dialog.findChild<QPushButton*>(QStringLiteral("ButtonTeamSync"))->click();
  ASSERT_TRUE(demo::WaitFor([&] { return !Team().State().syncing && Team().State().changesWaiting == 0; }, 20000));
  olga.Sync();
  EXPECT_EQ(olga.store->SiteByUid(site.uid)->address, "Садовая, 7");

  TSiteLogDialog log(Team(), QString::fromStdString(site.uid), QStringLiteral("Аптека на Садовой"), &dialog);
  ASSERT_TRUE(demo::WaitFor([&] { return log.Table()->rowCount() >= 2; }, 20000))
      << log.findChild<QLabel*>(QStringLiteral("LabelSiteLogState"))->text().toStdString();
  bool ivansEdit = false;
  for (int row = 0; row < log.Table()->rowCount(); ++row) {
    // In the log table, column 5 holds the login and column 4 the new value.
    ivansEdit |= log.Table()->item(row, 5)->text() == QStringLiteral("ivan") &&
                 log.Table()->item(row, 4)->text() == QStringLiteral("Садовая, 7");
  }
  EXPECT_TRUE(ivansEdit);

  // Both change the customer: the colleague's value shows in red beside this
  // one, and «Взять это значение» ends it on every laptop.
  sites::TSite hersNow = *olga.store->SiteByUid(site.uid);
  hersNow.changed.clear();
  hersNow.customer = "ООО «Здоровье плюс»";
  olga.store->UpdateSite(hersNow);
  olga.Sync();
  dialog.findChild<QLineEdit*>(QStringLiteral("EditSiteCustomer"))->setText(QStringLiteral("ООО «Садовая»"));
  dialog.findChild<QPushButton*>(QStringLiteral("ButtonSaveSite"))->click();
  // Both edits were saved before this sync, so the server holds the colleague's newer value and
  // the push leads to a conflict.
  dialog.findChild<QPushButton*>(QStringLiteral("ButtonTeamSync"))->click();
  auto* conflicts = dialog.findChild<QLabel*>(QStringLiteral("LabelSiteConflicts"));
  ASSERT_TRUE(demo::WaitFor([&] { return conflicts->isVisible(); }, 20000));
  EXPECT_TRUE(conflicts->text().contains(QStringLiteral("ООО «Здоровье плюс»"))) << conflicts->text().toStdString();
  QPushButton* takeHers = nullptr;
  // Each take button shares a parent with the labels of its value; the one beside "плюс" takes the
  // colleague's value.
  for (QPushButton* take : dialog.findChildren<QPushButton*>(QStringLiteral("ButtonTakeValue"))) {
    for (QLabel* label : take->parentWidget()->findChildren<QLabel*>()) {
      if (label->text().contains(QStringLiteral("плюс"))) takeHers = take;
    }
  }
  ASSERT_TRUE(takeHers);
  takeHers->click();
  // Taking a value ends the conflict at once, before any sync.
  EXPECT_FALSE(conflicts->isVisible());
  dialog.findChild<QPushButton*>(QStringLiteral("ButtonTeamSync"))->click();
  ASSERT_TRUE(demo::WaitFor([&] { return !Team().State().syncing && Team().State().changesWaiting == 0; }, 20000));
  olga.Sync();
  const auto there = olga.store->SiteByUid(site.uid);
  EXPECT_EQ(there->customer, "ООО «Здоровье плюс»");
  // After the next round trip, the colleague's laptop also holds no conflict for this site.
  EXPECT_TRUE(olga.store->Conflicts(there->id).empty());
}

TEST_F(TeamWindowTest, AServerThatIsGoneOrSilentIsToldInTheStatusLineAndDoesNotHoldTheClose) {
  // Gone: nothing listens on the port.
  TServerAddress gone = server->As("ivan");
  // Listening on a free port and closing it at once leaves a port that nothing answers.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  gone.port = std::to_string(probe.serverPort());
  probe.close();
  SaveServerAddress(*window->Sites(), gone);
  // A new site gives a pending change, so the status has something to count.
  window->Sites()->CreateSite({0, "", "Склад"});
  Team().Sync();
  ASSERT_TRUE(demo::WaitFor([&] { return !Team().State().syncing && Team().State().reach == TTeamState::Reach::Unreachable; },
                            20000));
  TSitesDialog dialog(*window, *window->Sites());
  auto* status = dialog.findChild<QLabel*>(QStringLiteral("LabelTeamStatus"));
  const int waiting = SyncStatus(*window->Sites()).changesWaiting;
  ASSERT_GT(waiting, 0);
  // The expected count is pluralized with the same helper the status line uses, so any count
  // matches.
  EXPECT_TRUE(status->text().contains(QStringLiteral("ждут отправки: %1").arg(QString::fromStdString(
                  Counted(waiting, "изменение", "изменения", "изменений")))))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().endsWith(QStringLiteral("сервер недоступен"))) << status->text().toStdString();
  // The tooltip carries the detail behind "сервер недоступен".
  EXPECT_FALSE(status->toolTip().isEmpty());

  // Silent: it takes the connection and never answers. The close's last
  // sync is cut at its limit, well before the connection's own deadline.
  QTcpServer silent;
  // This server accepts connections but never reads or answers them.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  TServerAddress quiet = gone;
  quiet.port = std::to_string(silent.serverPort());
  SaveServerAddress(*window->Sites(), quiet);
  QElapsedTimer closing;
  closing.start();
  // The close's sync is given one second; ten seconds is allowed so that a slow machine passes and
  // a connection-level timeout does not.
  Team().Finish(std::chrono::seconds(1));
  EXPECT_LT(closing.elapsed(), 10000);
  // Nothing was lost: the changes still wait.
  EXPECT_EQ(SyncStatus(*window->Sites()).changesWaiting, waiting);
}

TEST_F(TeamWindowTest, ASnapshotWithoutItsCodesLoadsWithTheWindowsOwnCodes) {
  // Olga's snapshot holds the codes; Ivan, of her branch, may not see them.
  TLaptop olga("olga-laptop", "olga");
  const sites::TSite site = olga.store->CreateSite({0, "", "Гараж"});
  olga.store->FileSnapshot(PanelFile("4321"), "read", site.id, "2026-11-02T09:00:00.000Z");
  olga.Sync();

  JoinAs("ivan", "ivan-password");
  ASSERT_TRUE(SyncedWithoutProblem()) << Team().State().problem.toStdString();
  const auto here = window->Sites()->SiteByUid(site.uid);
  ASSERT_TRUE(here);
  std::vector<sites::TSnapshotRecord> snapshots;
  // The assignment inside the predicate keeps the snapshots as soon as they arrive.
  ASSERT_TRUE(demo::WaitFor([&] { return !(snapshots = window->Sites()->Snapshots(here->id)).empty(); }, 5000));
  // The server sent this login a snapshot without codes, and the code digits appear nowhere in its
  // content.
  ASSERT_TRUE(LacksCodes(snapshots[0]));
  EXPECT_EQ(snapshots[0].content.find("4321"), std::string::npos);

  TCFG own = form->CollectedCopy();
  // This is the window's own code, which loading must keep.
  own.KeypadCode[0] = "9999";  // Код 1, as the window holds it
  form->ApplyRecord(own);
  TSitesDialog dialog(*window, *window->Sites());
  dialog.show();
  for (int row = 0; row < dialog.SiteList()->count(); ++row) {
    if (dialog.SiteList()->item(row)->text().startsWith(QStringLiteral("Гараж"))) dialog.SiteList()->setCurrentRow(row);
  }
  ASSERT_EQ(dialog.SnapshotTable()->rowCount(), 1);
  // The notice is a box: closed as the installer closes it.
  QTimer::singleShot(300, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  dialog.LoadSnapshot();
  const TCFG loaded = form->CollectedCopy();
  // The code stays the window's own while the rest of the snapshot is loaded, as VpnAndId shows.
  EXPECT_EQ(loaded.KeypadCode[0], "9999");
  EXPECT_EQ(loaded.VpnAndId, "1700042");
}

// A Russian panel's read syncs; one the server refuses stays, named in the
// status line with its reason, and holds nothing else up.
TEST_F(TeamWindowTest, ARowTheServerRefusesIsNamedInTheStatusLineAndTheRestGoes) {
  JoinAs("ivan", "ivan-password");
  ASSERT_TRUE(SyncedWithoutProblem()) << Team().State().problem.toStdString();
  const sites::TSite site = window->Sites()->CreateSite({0, "", "Склад на Заводской"});
  TCFG real;
  real.InputName[0] = "\xd8\xeb\xe5\xe9\xf4 1";  // «Шлейф 1», as the panel holds it
  real.VpnAndId = "1700043";
  window->Sites()->FileSnapshot(FormatSettings(real), "read", site.id, "2026-11-02T10:00:00.000Z");
  TCFG huge;
  huge.AuxText1 = std::string(30000, '\xc0');
  window->Sites()->FileSnapshot(FormatSettings(huge), "read", site.id, "2026-11-02T10:05:00.000Z");

  TSitesDialog dialog(*window, *window->Sites());
  dialog.show();
  auto* status = dialog.findChild<QLabel*>(QStringLiteral("LabelTeamStatus"));
  dialog.findChild<QPushButton*>(QStringLiteral("ButtonTeamSync"))->click();
  // Exactly one row is refused, and the sync still finishes.
  ASSERT_TRUE(demo::WaitFor([&] { return !Team().State().syncing && Team().State().refused == 1; }, 20000))
      << status->text().toStdString();
  // Only the refused snapshot still waits; the first one was sent.
  EXPECT_TRUE(status->text().contains(QStringLiteral("ждут отправки: 0 изменений, 1 снимок"))) << status->text().toStdString();
  EXPECT_TRUE(status->text().contains(QStringLiteral("сервер не принял 1: снимок больше, чем бывает файл настроек")))
      << status->text().toStdString();

  TLaptop olga("olga-laptop", "olga");
  olga.Sync();
  const auto there = olga.store->SiteByUid(site.uid);
  ASSERT_TRUE(there);
  const auto snapshots = olga.store->Snapshots(there->id);
  ASSERT_EQ(snapshots.size(), 1u);
  TCFG back;
  ParseSettings(snapshots[0].content, back);
  // The raw name bytes come back unchanged after the server round trip.
  EXPECT_EQ(back.InputName[0], real.InputName[0]);
}

// Fills the form that `open` brings up, the way the administrator types it.
void FillForm(const std::function<void()>& open, const std::function<void(TTechnicianForm&)>& fill) {
  // The zero-delay timer is queued before open() runs, so it fires inside the modal loop that open
  // starts and finds the form as the active modal widget. A failed ASSERT leaves only the lambda.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TTechnicianForm*>(QApplication::activeModalWidget());
    ASSERT_TRUE(form);
    fill(*form);
  });
  open();
}

int RowWith(QTableWidget* table, int column, const QString& text) {
  for (int row = 0; row < table->rowCount(); ++row) {
    // Cells may have no item, so a null item is skipped rather than read.
    if (table->item(row, column) && table->item(row, column)->text() == text) return row;
  }
  return -1;
}

TEST_F(TeamWindowTest, OnlyTheCompanysAdministratorIsOfferedTheCompanyAndOnlyHisPasswordOpensIt) {
  JoinAs("ivan", "ivan-password");
  ASSERT_TRUE(SyncedWithoutProblem()) << Team().State().problem.toStdString();
  {
    TSitesDialog dialog(*window, *window->Sites());
    dialog.show();
    // A plain technician's sites dialog has no company button.
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("ButtonTeamCompany"))->isVisible());
  }
  auto root = server->Connect("company_root");
  // This login has the Admin technician role; the checks below show that it is still not a server
  // administrator.
  AddTechnician(*root, "boss", "Север", TRole::Admin, "boss-password", true);
  JoinAs("boss", "boss-password");
  ASSERT_TRUE(SyncedWithoutProblem()) << Team().State().problem.toStdString();
  TSitesDialog dialog(*window, *window->Sites());
  dialog.show();
  EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("ButtonTeamCompany"))->isVisible());

  // An admin technician is no administrator of the server: the screen
  // stays shut for his own login, and for a wrong password.
  TCompanyDialog company(Team().State().address, QStringLiteral("boss"), &dialog);
  company.show();
  company.findChild<QPushButton*>(QStringLiteral("ButtonCompanySignIn"))->click();
  ASSERT_TRUE(demo::WaitFor([&] { return company.Status()->text().contains(QStringLiteral("не администратор")); }, 20000))
      << company.Status()->text().toStdString();
  EXPECT_FALSE(company.Pages()->isEnabled());
  // A failed sign-in must leave the password file byte for byte as it was.
  const std::string kept = ReadWholeFile(getenv("PGPASSFILE"));
  company.findChild<QLineEdit*>(QStringLiteral("EditCompanyLogin"))->setText(QStringLiteral("company_root"));
  company.findChild<QLineEdit*>(QStringLiteral("EditCompanyPassword"))->setText(QStringLiteral("mistyped"));
  company.findChild<QPushButton*>(QStringLiteral("ButtonCompanySignIn"))->click();
  // The sign-in button is enabled again once the attempt is over.
  ASSERT_TRUE(demo::WaitFor([&] { return company.findChild<QPushButton*>(QStringLiteral("ButtonCompanySignIn"))->isEnabled(); },
                            20000));
  EXPECT_FALSE(company.SignedIn());
  EXPECT_EQ(ReadWholeFile(getenv("PGPASSFILE")), kept);
  // Kept already: signing in with no password typed.
  company.findChild<QPushButton*>(QStringLiteral("ButtonCompanySignIn"))->click();
  ASSERT_TRUE(demo::WaitFor([&] { return company.SignedIn(); }, 20000)) << company.Status()->text().toStdString();
  EXPECT_TRUE(company.Pages()->isEnabled());
}

TEST_F(TeamWindowTest, WhatTheAdministratorDoesInTheCompanyReachesEveryLaptopItConcerns) {
  JoinAs("anna", "anna-password");
  ASSERT_TRUE(SyncedWithoutProblem()) << Team().State().problem.toStdString();
  TLaptop petr("company-petr", "petr"), olga("company-olga", "olga");
  const sites::TSite school = petr.store->CreateSite({0, "", "Школа №7", "Гороно"});
  const sites::TSite shop = olga.store->CreateSite({0, "", "Магазин «Север»"});
  petr.Sync();
  olga.Sync();

  TCompanyDialog company(Team().State().address, QStringLiteral("company_root"), window.get());
  company.show();
  company.findChild<QPushButton*>(QStringLiteral("ButtonCompanySignIn"))->click();
  auto* technicians = company.findChild<QTableWidget*>(QStringLiteral("TableTechnicians"));
  // Column 0 of the technicians table holds the login, column 1 the branch and column 6 the
  // laptop.
  ASSERT_TRUE(demo::WaitFor([&] { return RowWith(technicians, 0, QStringLiteral("petr")) >= 0; }, 20000))
      << company.Status()->text().toStdString();
  const int petrs = RowWith(technicians, 0, QStringLiteral("petr"));
  EXPECT_EQ(technicians->item(petrs, 1)->text(), QStringLiteral("Юг"));
  EXPECT_NE(technicians->item(petrs, 6)->text(), QString());  // his laptop, as it named itself

  // Typing is checked before anything goes: the passwords differ.
  QString password;
  // Mismatched passwords keep the form open with its problem text. A generated password then fills
  // the form and is shown in its label, and the test takes it from Password().
  FillForm([&] { company.findChild<QPushButton*>(QStringLiteral("ButtonAddTechnician"))->click(); },
           [&](TTechnicianForm& form) {
             form.findChild<QLineEdit*>(QStringLiteral("EditTechnicianLogin"))->setText(QStringLiteral("кирилл"));
             form.findChild<QComboBox*>(QStringLiteral("ComboTechnicianBranch"))->setCurrentText(QStringLiteral("Юг"));
             form.findChild<QLineEdit*>(QStringLiteral("EditTechnicianPassword"))->setText(QStringLiteral("one-password"));
             form.findChild<QLineEdit*>(QStringLiteral("EditTechnicianPasswordAgain"))->setText(QStringLiteral("another"));
             form.findChild<QPushButton*>(QStringLiteral("ButtonTechnicianOk"))->click();
             EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("LabelTechnicianProblem"))->text(),
                       QStringLiteral("Пароли не совпадают."));
             EXPECT_TRUE(form.isVisible());
             form.findChild<QPushButton*>(QStringLiteral("ButtonGeneratePassword"))->click();
             password = form.Password();
             EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("LabelGeneratedPassword"))->text().contains(password));
             form.findChild<QPushButton*>(QStringLiteral("ButtonTechnicianOk"))->click();
           });
  // A generated password has 16 characters.
  ASSERT_EQ(password.size(), 16);
  ASSERT_TRUE(demo::WaitFor([&] { return RowWith(technicians, 0, QStringLiteral("кирилл")) >= 0; }, 20000))
      << company.Status()->text().toStdString();
  EXPECT_EQ(company.Status()->text(), QStringLiteral("Техник кирилл добавлен в филиал «Юг»"));

  // He joins with the password shown, and has his branch's sites.
  KeepPassword(server->As("кирилл"), password.toStdString());
  TLaptop kirill("company-kirill", "кирилл");
  kirill.Sync();
  EXPECT_TRUE(kirill.store->SiteByUid(school.uid));
  // He receives the Юг site and not the Север one.
  EXPECT_FALSE(kirill.store->SiteByUid(shop.uid));

  // Moved to Север, his laptop then has Север's sites too.
  technicians->setCurrentCell(RowWith(technicians, 0, QStringLiteral("кирилл")), 0);
  FillForm([&] { company.findChild<QPushButton*>(QStringLiteral("ButtonChangeTechnician"))->click(); },
           [&](TTechnicianForm& form) {
             form.findChild<QComboBox*>(QStringLiteral("ComboTechnicianBranch"))->setCurrentText(QStringLiteral("Север"));
             form.findChild<QPushButton*>(QStringLiteral("ButtonTechnicianOk"))->click();
           });
  ASSERT_TRUE(demo::WaitFor([&] {
    const int row = RowWith(technicians, 0, QStringLiteral("кирилл"));
    return row >= 0 && technicians->item(row, 1)->text() == QStringLiteral("Север");
  }, 20000)) << company.Status()->text().toStdString();
  kirill.Sync();
  EXPECT_TRUE(kirill.store->SiteByUid(shop.uid));

  // The school moved to Север: Север's laptops receive it whole, and Юг's
  // no longer receives what is done to it.
  auto* sitesTable = company.findChild<QTableWidget*>(QStringLiteral("TableCompanySites"));
  // In the sites table, column 6 holds the uid and column 2 the branch.
  ASSERT_TRUE(demo::WaitFor([&] { return RowWith(sitesTable, 6, QString::fromStdString(school.uid)) >= 0; }, 20000));
  sitesTable->setCurrentCell(RowWith(sitesTable, 6, QString::fromStdString(school.uid)), 0);
  company.findChild<QComboBox*>(QStringLiteral("ComboMoveToBranch"))->setCurrentText(QStringLiteral("Север"));
  company.findChild<QPushButton*>(QStringLiteral("ButtonMoveSite"))->click();
  ASSERT_TRUE(demo::WaitFor([&] {
    const int row = RowWith(sitesTable, 6, QString::fromStdString(school.uid));
    return row >= 0 && sitesTable->item(row, 2)->text() == QStringLiteral("Север");
  }, 20000)) << company.Status()->text().toStdString();
  olga.Sync();
  ASSERT_TRUE(olga.store->SiteByUid(school.uid));
  // The moved site arrives on a Север laptop with fields set before the move.
  EXPECT_EQ(olga.store->SiteByUid(school.uid)->customer, "Гороно");
  sites::TSite edited = *olga.store->SiteByUid(school.uid);
  edited.changed.clear();
  edited.address = "Лесная, 1";
  olga.store->UpdateSite(edited);
  olga.Sync();
  petr.Sync();
  // A Юг laptop no longer receives edits to the moved site, so its address stays empty.
  EXPECT_EQ(petr.store->SiteByUid(school.uid)->address, "");

  // All of it is in the company's log, and goes out as a spreadsheet.
  auto* log = company.findChild<QTableWidget*>(QStringLiteral("TableCompanyLog"));
  company.findChild<QPushButton*>(QStringLiteral("ButtonShowLog"))->click();
  // In the log table, column 5 holds the action.
  ASSERT_TRUE(demo::WaitFor([&] { return RowWith(log, 5, QStringLiteral("перенос в филиал")) >= 0; }, 20000));
  EXPECT_GE(RowWith(log, 5, QStringLiteral("техник добавлен")), 0);
  const QString csvPath = dir.filePath(QStringLiteral("журнал.csv"));
  ASSERT_TRUE(company.ExportLog(csvPath));
  QFile csv(csvPath);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QByteArray bytes = csv.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.contains(QStringLiteral("Школа №7").toUtf8()));
  // The export names the site and the move as "Юг → Север".
  EXPECT_TRUE(bytes.contains(QStringLiteral("Юг → Север").toUtf8()));
}

}  // namespace
}  // namespace zarvex::team::test

int main(int argc, char** argv) {
  // The offscreen platform must be chosen before QApplication exists, so the tests need no
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
