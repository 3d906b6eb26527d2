// Renders the menu bar window, its "Файл" menu and the history, compare,
// report and site dialogs to PNGs, so that a person can look at them:
//   render_dialogs <output directory>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "settings/settings_format.h"
#include "sites/sqlite_db.h"
#include "ui/company_dialog.h"
#include "ui/compare_dialog.h"
#include "ui/technician_form.h"
#include "ui/filing_prompt.h"
#include "team/team_sync.h"
#include "ui/site_log_dialog.h"
#include "ui/sites_dialog.h"
#include "ui/team_join_dialog.h"
#include "ui/team_worker.h"
#include "ui/history_dialog.h"
#include "ui/report_dialog.h"
#include "ui/tform1.h"
#include "ui/tmain_window.h"

namespace {
// Runs pending events first so that layout and painting settle before grab() copies the widget
// into a pixmap. The file format follows the extension. On success it prints the path to stdout;
// on failure it prints to stderr and returns false, and callers fold that into their result with
// &=.
bool Save(QWidget& widget, const QString& file) {
  QApplication::processEvents();
  if (!widget.grab().save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

// «Компания…» as a company of five cities fills it, each page in turn.
bool SaveCompanyPages(const zarvex::team::TServerAddress& address, const QString& out) {
  // The first screenshot is taken before ShowSignedIn(), so it captures the sign-in page rather
  // than the data pages.
  zarvex::TCompanyDialog company(address, QStringLiteral("admin_vologda"));
  company.show();
  bool ok = Save(company, out + QStringLiteral("/company-sign-in.png"));
  company.ShowSignedIn();
  zarvex::TCompanyData data;
  const char* const cities[] = {"Вологда", "Череповец", "Архангельск", "Сыктывкар", "Котлас"};
  const char* const people[] = {"иванов", "смирнова", "кузнецов", "попова", "васильев", "петров_а", "соколова",
                                "михайлов", "новикова", "фёдоров", "морозова", "волков"};
  // The branch cycles through the five cities by i % 5, so i = 7 lands on cities[2]. The role is
  // admin only for i = 0 and senior for i = 1, 5 and 9; all others are technician. Codes are
  // visible to non-technicians and to i = 6. Only the last entry (i = 11) is inactive.
  for (int i = 0; i < 12; ++i) {
    zarvex::team::TTechnicianInfo t;
    t.login = people[i];
    t.branch = cities[i % 5];
    t.role = i == 0 ? "admin" : i % 4 == 1 ? "senior" : "technician";
    t.seesCodes = t.role != "technician" || i == 6;
    t.active = i != 11;
    t.added = "2026-09-01T08:00:00.000Z";
    // Entry 7 gets no sync time. For the others, the day's last digit comes from i % 2 and the
    // hour digit from i % 10, so i = 3 gives hour 03 and i = 10 gives hour 00.
    t.synced = i == 7 ? "" : "2026-12-1" + std::to_string(i % 2) + "T0" + std::to_string(i % 10) + ":15:00.000Z";
    // Entry 7 has no laptop, and odd and even i get different prefixes with number 40 + i. Entry 2
    // also lists a second laptop, so one row shows two machines.
    t.laptops = i == 7 ? "" : std::string("NB-") + (i % 2 ? "СЕВЕР-" : "ЮГ-") + std::to_string(40 + i) + (i == 2 ? ", LAPTOP-OLD-2019" : "");
    data.technicians.push_back(t);
  }
  // The first number alternates 2, 3, 2, 3, 2 and the second runs 40, 47, 54, 61, 68. The extra
  // branch, with both numbers zero, shows an empty branch row.
  for (int i = 0; i < 5; ++i) data.branches.push_back({cities[i], 2 + i % 2, 40 + 7 * i});
  data.branches.push_back({"Новый филиал (Вельск)", 0, 0});
  const char* const places[][2] = {{"Склад №3 (ООО «Северный ветер»)", "г. Вологда, ул. Преображенского, 28, корп. 2"},
                                   {"Аптека «Здоровье» на Садовой", "г. Череповец, ул. Садовая, 7"},
                                   {"Гараж Ёлкина", "СНТ «Берёзка», участок 12"},
                                   {"Школа №5, корпус 2", "г. Архангельск, пр. Ломоносова, 150"},
                                   {"Дача Петровых", "д. Озёрки"}};
  // The site ids differ only in their final digit i. The person field uses people[i + 1], so index
  // 0 never appears here.
  for (int i = 0; i < 5; ++i) {
    data.sites.push_back({"5f0c2a9e-4b1d-4c8e-9a7f-00000000000" + std::to_string(i), places[i][0], places[i][1],
                          cities[i], "2026-12-0" + std::to_string(i + 1) + "T10:20:00.000Z", people[i + 1],
                          "2026-12-1" + std::to_string(i % 2) + "T07:45:00.000Z"});
  }
  // Eleven laptop rows for i = 0..10. Entry 2 stands out with 23 days and 17 waiting, and entry 9
  // with 8 days and 1 refused. The other rows get i % 3 days, so they stay at 0 to 2.
  for (int i = 0; i < 11; ++i) {
    zarvex::team::TLaptopSync l;
    l.login = people[i];
    l.branch = cities[i % 5];
    l.laptop = std::string("NB-") + (i % 2 ? "СЕВЕР-" : "ЮГ-") + std::to_string(40 + i);
    l.daysSince = i == 2 ? 23 : i == 9 ? 8 : i % 3;
    l.synced = "2026-12-0" + std::to_string(1 + i % 9) + "T09:00:00.000Z";
    l.sent = 12 * i;
    l.taken = 340 + i;
    l.waiting = i == 2 ? 17 : 0;
    l.refused = i == 9 ? 1 : 0;
    l.active = i != 11;
    data.laptops.push_back(l);
  }
  company.ShowData(data);
  // Each entry fills nine fields, and some are left empty, so the log page shows rows both with
  // and without a device or detail.
  std::vector<zarvex::team::TLogEntry> log = {
      {"2026-12-10T14:02:11.000Z", "admin_vologda", "NB-ОФИС-1", "", "Котлас", "", "волков", "техник удалён", ""},
      {"2026-12-10T13:40:00.000Z", "смирнова", "NB-СЕВЕР-41", "смирнова", "Череповец", "", places[1][0], "address",
       places[1][1]},
      {"2026-12-10T12:00:05.000Z", "admin_vologda", "", "", "Архангельск", "", places[3][0], "branch",
       "Вологда → Архангельск"},
      {"2026-12-09T09:12:44.000Z", "кузнецов", "LAPTOP-OLD-2019", "olga", "Архангельск", "", places[3][0],
       "snapshot", "read ZX4110 520"},
      {"2026-12-08T17:30:00.000Z", "admin_vologda", "NB-ОФИС-1", "", "Вельск", "", "Новый филиал (Вельск)",
       "филиал добавлен", ""}};
  company.ShowLog(log);
  {
    QStringList branches;
    for (int i = 0; i < 5; ++i) branches << QString::fromUtf8(cities[i]);
    zarvex::TTechnicianForm form(zarvex::TTechnicianForm::TKind::Add, branches, {}, &company);
    form.show();
    // The login is typed and the password button pressed so that the saved image shows a filled-in
    // form with a generated password.
    form.findChild<QLineEdit*>(QStringLiteral("EditTechnicianLogin"))->setText(QStringLiteral("сергеев"));
    form.findChild<QPushButton*>(QStringLiteral("ButtonGeneratePassword"))->click();
    ok &= Save(form, out + QStringLiteral("/company-add-technician.png"));
  }
  // The names are indexed by the tab index, so they must follow the order of the five pages in
  // Pages().
  const char* const names[] = {"technicians", "branches", "sites", "log", "laptops"};
  for (int page = 0; page < 5; ++page) {
    company.Pages()->setCurrentIndex(page);
    ok &= Save(company, out + QStringLiteral("/company-") + QLatin1String(names[page]) + QStringLiteral(".png"));
  }
  return ok;
}
}  // namespace

// Exit code 2 means wrong usage, 1 means at least one image failed or the site database is
// missing, and 0 means every image was written.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  // The path is made absolute before the current directory changes below, so a relative argument
  // still resolves against the caller's directory.
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(out);
  // The font is set application-wide before any window is built, so every screenshot uses it.
  QApplication::setFont(zarvex::TForm1::WindowFont());
  // The program works in a temporary directory so that files written relative to the current
  // directory, and the history path, stay there. The directory is removed when work goes out of
  // scope at the end of main.
  QTemporaryDir work;
  QDir::setCurrent(work.path());

  zarvex::TForm1 form;
  form.FormCreate();
  zarvex::TMainWindow window(form, work.filePath(QStringLiteral("history")));
  window.show();
  // A read an hour ago, then a write with a longer arming delay.
  zarvex::TCFG before = form.CollectedCopy();
  before.FirmwareVersion = 430;
  window.History().Store(zarvex::report::Snapshot::Kind::Read, before, std::time(nullptr) - 3600);
  zarvex::TCFG written = before;
  written.ArmDelay = 451;
  written.Phone[1] = "+79001234567";
  window.History().Store(zarvex::report::Snapshot::Kind::Write, written, std::time(nullptr) - 3500);

  bool ok = Save(window, out + QStringLiteral("/main-window.png"));
  // The first menu-bar action is taken as the file menu. It is popped up at the bar's lower-left
  // corner, saved, and hidden again so it does not cover the later dialogs.
  QMenu* file = window.menuBar()->actions().at(0)->menu();
  file->popup(window.mapToGlobal(QPoint(0, window.menuBar()->height())));
  ok &= Save(*file, out + QStringLiteral("/menu-file.png"));
  file->hide();

  zarvex::THistoryDialog history(window);
  history.show();
  ok &= Save(history, out + QStringLiteral("/history-dialog.png"));
  zarvex::TCompareDialog compare(window);
  compare.CompareWith(written, QStringLiteral("снимок (запись)"));
  compare.show();
  ok &= Save(compare, out + QStringLiteral("/compare-dialog.png"));
  zarvex::TReportDialog report(window);
  report.show();
  ok &= Save(report, out + QStringLiteral("/report-dialog.png"));

  // Sites() can return null. In that case the else branch reports SitesProblem() and the run
  // fails.
  if (zarvex::sites::TSiteStore* store = window.Sites()) {
    // Only shop is kept, because its id and uid are needed for the snapshots and the site log
    // below.
    const auto shop = store->CreateSite({0, "", "Склад №3 (ООО «Северный ветер»)", "ООО «Северный ветер»",
                                         "г. Вологда, ул. Преображенского, 28, корп. 2", "+7 921 555-01-02",
                                         "Ключ от щитка у охраны, код двери 1234"});
    store->CreateSite({0, "", "Гараж Ёлкина", "Ёлкин П. С.", "СНТ «Берёзка», участок 12"});
    store->CreateSite({0, "", "Дача Петровых", "Петрова А. В.", "д. Озёрки"});
    zarvex::TCFG panel = before;
    panel.VpnAndId = "1654321";
    panel.Phone[0] = "+79005550001";
    panel.Phone[7] = "+79005550002";
    // The filed read differs from before in VpnAndId and Phone[0] and Phone[7]. It is followed by
    // a write and a verify of written, seconds apart.
    store->FileSnapshot(zarvex::FormatSettings(panel), "read", shop.id, "2026-12-01T09:00:00.000Z");
    store->FileSnapshot(zarvex::FormatSettings(written), "written", shop.id, "2026-12-01T09:05:00.000Z");
    store->FileSnapshot(zarvex::FormatSettings(written), "verify", shop.id, "2026-12-01T09:05:02.000Z");
    zarvex::TSitesDialog sites(window, *store);
    sites.show();
    sites.SiteList()->setCurrentRow(3);
    ok &= Save(sites, out + QStringLiteral("/sites-dialog.png"));
    {
      // A save while another program writes: told on the page, made once it lets go.
      zarvex::sites::TDatabase other(store->Path(), zarvex::sites::TDatabase::Mode::OpenOrCreate);
      other.Exec("BEGIN IMMEDIATE");
      sites.findChild<QPushButton*>(QStringLiteral("ButtonSaveSite"))->click();
      ok &= Save(sites, out + QStringLiteral("/sites-save-waiting.png"));
      other.Exec("ROLLBACK");
      QElapsedTimer saving;
      saving.start();
      while (sites.SaveWaiting() && saving.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Passing std::nullopt files the snapshot under no site, which is the case the filing prompt
    // handles. The prompt is given the panel's identity and the store's matches for it.
    const auto filed = store->FileSnapshot(zarvex::FormatSettings(panel), "read", std::nullopt);
    zarvex::TFilingPrompt prompt(&window, *store, filed, zarvex::sites::IdentityOf(panel),
                                 store->Match(zarvex::sites::IdentityOf(panel)));
    // The prompt lives on the stack, so deleting itself on close would delete a stack object.
    prompt.setAttribute(Qt::WA_DeleteOnClose, false);
    prompt.show();
    ok &= Save(prompt, out + QStringLiteral("/filing-prompt.png"));

    // The company's server, joined but out of reach (nothing listens there).
    zarvex::TTeamWorker& team = *window.Team();
    // Port 9 on loopback is the unreachable address. It is saved in the store before Sync() so the
    // worker uses it, and the loop waits up to 20 s until syncing ends and reach is known.
    zarvex::team::TServerAddress away;
    away.host = "127.0.0.1";
    away.port = "9";
    away.database = "zarvex";
    away.user = "ivanov";
    away.caFile = "/home/ivanov/company-ca.crt";
    zarvex::team::SaveServerAddress(*store, away);
    team.Sync();
    QElapsedTimer waited;
    waited.start();
    while ((team.State().syncing || team.State().reach == zarvex::TTeamState::Reach::Unknown) && waited.elapsed() < 20000) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // This dialog is built only after the sync attempt, so it reflects the offline team state.
    zarvex::TSitesDialog offline(window, *store);
    offline.show();
    offline.SiteList()->setCurrentRow(3);
    ok &= Save(offline, out + QStringLiteral("/sites-team-offline.png"));
    zarvex::TTeamJoinDialog join(team, &window);
    join.show();
    ok &= Save(join, out + QStringLiteral("/team-join-dialog.png"));
    zarvex::TSiteLogDialog log(team, QString::fromStdString(shop.uid), QString::fromStdString(shop.name), &window);
    log.show();
    // Running events for 3 s lets whatever the log dialog started settle before the hand-made
    // answer is emitted.
    waited.restart();
    while (waited.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    // As a reachable server answers it (the worker gives the fields the page's words).
    emit team.LogReady(QString::fromStdString(shop.uid),
                       {{QStringLiteral("2026-12-01 12:05:00"), QStringLiteral("Иванов И. И."),
                         QStringLiteral("LAPTOP-IVANOV"), QStringLiteral("адрес"),
                         QStringLiteral("г. Вологда, ул. Преображенского, 28, корп. 2"), QStringLiteral("ivanov")},
                        {QStringLiteral("2026-12-02 08:40:12"), QStringLiteral("Смирнова О. А."),
                         QStringLiteral("NB-SMIRNOVA"), QStringLiteral("телефоны"), QStringLiteral("+7 921 555-01-02"),
                         QStringLiteral("smirnova")}},
                       QString());
    ok &= Save(log, out + QStringLiteral("/site-log-dialog.png"));
    // The company pages go last, reusing the same unreachable address.
    ok &= SaveCompanyPages(away, out);
  } else {
    std::fprintf(stderr, "no site database: %s\n", qPrintable(window.SitesProblem()));
    ok = false;
  }
  return ok ? 0 : 1;
}
