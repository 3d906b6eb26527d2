// The administrator's screen over the server's own functions: only a
// member of the schema's owner role gets an answer, whoever calls them;
// branches are added, renamed with all they hold, and removed only empty;
// the company's log filters as asked and exports as a spreadsheet opens it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#ifdef ZARVEX_TEAM_CLI_TESTS
#include "cli/panel_session.h"
#include "cli/team_command.h"
#endif
#include "sites/field_changes.h"
#include "team/company_screen.h"
#include "test_server.h"

namespace zarvex::team::test {
namespace {

// For each of the two non-administrator logins, every administrator entry point must throw; the
// checks made as company_root after the loop then confirm that none of the refused calls left a
// branch, a role or a changed technician behind.
TEST(CompanyScreenTest, EveryAdministratorsFunctionRefusesATechnicianAndASeniorCalledDirectly) {
  for (const char* who : {"ivan", "anna"}) {
    auto caller = server->Connect(who);
    // The predicate must agree with the refusals that follow, so the screen and the functions
    // cannot disagree about who is an administrator.
    EXPECT_FALSE(IsAdministrator(*caller));
    EXPECT_THROW(TechniciansOverview(*caller), TeamForbidden) << who;
    EXPECT_THROW(BranchesOverview(*caller), TeamForbidden) << who;
    EXPECT_THROW(SitesOverview(*caller), TeamForbidden) << who;
    // An empty filter would be a valid request from an administrator, so the throw here can only
    // come from the rights check.
    EXPECT_THROW(CompanyLog(*caller, {}), TeamForbidden) << who;
    EXPECT_THROW(Laptops(*caller), TeamForbidden) << who;
    EXPECT_THROW(AddBranch(*caller, "Захваченный"), TeamForbidden) << who;
    EXPECT_THROW(RenameBranch(*caller, "Север", "Мой"), TeamForbidden) << who;
    EXPECT_THROW(RemoveBranch(*caller, "Север"), TeamForbidden) << who;
    // What his own psql would send: a forged entry in the company's log.
    EXPECT_THROW(caller->Query("SELECT zarvex.note_action('x', 'техник удалён', 'petr', 'Юг', '')"), TeamForbidden);
    // A direct insert into the log table only has to raise some TeamError; the assertion does not
    // name the forbidden kind.
    EXPECT_THROW(caller->Query("INSERT INTO zarvex.admin_actions(done_by, laptop, action, subject, detail) "
                               "VALUES (session_user, '', 'a', 'b', 'c')"),
                 TeamError);
    EXPECT_THROW(AddTechnician(*caller, std::string(who) + "_friend", "Север", TRole::Admin, "friend-password", true),
                 TeamError);
    EXPECT_THROW(UpdateTechnician(*caller, "petr", {.role = TRole::Admin}), TeamError) << who;
    EXPECT_THROW(RemoveTechnician(*caller, "petr"), TeamError) << who;
  }
  auto root = server->Connect("company_root");
  EXPECT_TRUE(IsAdministrator(*root));
  for (const TBranchInfo& b : BranchesOverview(*root)) EXPECT_NE(b.name, "Захваченный");
  // pg_roles is PostgreSQL's catalog of roles, so an empty result means neither login was ever
  // created on the server.
  EXPECT_TRUE(root->Query("SELECT 1 FROM pg_roles WHERE rolname IN ('ivan_friend', 'anna_friend')").empty());
  EXPECT_EQ(*root->Query("SELECT role FROM zarvex.technicians WHERE login = 'petr'")[0][0], "technician");
}

TEST(CompanyScreenTest, ABranchIsRenamedWithItsPeopleAndSitesAndRemovedOnlyWhenEmpty) {
  auto root = server->Connect("company_root");
  AddBranch(*root, "Восток");
  // A second branch with the same name is rejected.
  EXPECT_THROW(AddBranch(*root, "Восток"), TeamError);
  // The names rejected are empty, blank, with a leading space, with a trailing newline and with an
  // inner tab.
  for (const char* bad : {"", "  ", " Запад", "Запад\n", "За\tпад"}) EXPECT_THROW(AddBranch(*root, bad), TeamError) << bad;
  // A name of 65 ASCII letters followed by 32 Cyrillic ones is rejected; the test does not pin the
  // exact limit.
  EXPECT_THROW(AddBranch(*root, std::string(65, 'x') + "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"), TeamError);
  AddTechnician(*root, "gleb", "Восток", TRole::Technician, "gleb-password", false);
  const std::string pgpass = getenv("PGPASSFILE");
  // The appended pgpass line (host:port:database:user:password, with wildcards) lets gleb's
  // TLaptop connect without a prompt.
  std::ofstream(pgpass, std::ios::app) << "127.0.0.1:*:*:gleb:gleb-password\n";
  TLaptop gleb("rename-gleb", "gleb");
  // With this site synced, the branch holds one technician and one site, so it is not empty when
  // the removal is tried.
  const sites::TSite site = gleb.store->CreateSite({0, "", "Склад «Восток»"});
  gleb.Sync();

  // A branch that still holds people or sites is refused removal.
  EXPECT_THROW(RemoveBranch(*root, "Восток"), TeamError);
  // Renaming onto an existing branch name is refused as well.
  EXPECT_THROW(RenameBranch(*root, "Восток", "Север"), TeamError);
  EXPECT_THROW(RenameBranch(*root, "Нет такого", "Другой"), TeamError);
  RenameBranch(*root, "Восток", "Дальний Восток");
  bool found = false;
  for (const TBranchInfo& b : BranchesOverview(*root)) {
    EXPECT_NE(b.name, "Восток");
    if (b.name == "Дальний Восток") {
      found = true;
      // These counts show that the rename carried the branch's technician and site with it.
      EXPECT_EQ(b.technicians, 1);
      EXPECT_EQ(b.sites, 1);
    }
  }
  EXPECT_TRUE(found);
  // The renamed branch is also what the technician's own session reports about itself.
  EXPECT_EQ(*server->Connect("gleb")->Query("SELECT branch FROM zarvex.whoami()")[0][0], "Дальний Восток");
  // His laptop goes on syncing the site it shares with the renamed branch.
  sites::TSite now = *gleb.store->SiteByUid(site.uid);
  now.changed.clear();
  now.address = "Портовая, 3";
  gleb.store->UpdateSite(now);
  gleb.Sync();
  // Zero changes waiting means the server accepted an edit made after the rename, under the new
  // branch name.
  EXPECT_EQ(SyncStatus(*gleb.store).changesWaiting, 0);
  TLaptop anna("rename-anna", "anna");
  anna.Sync();
  EXPECT_EQ(anna.store->SiteByUid(site.uid)->address, "Портовая, 3");

  // Emptied, it goes; the site's record still names where it was.
  MoveSite(*root, site.uid, "Юг");
  UpdateTechnician(*root, "gleb", {.branch = std::string("Юг")});
  RemoveBranch(*root, "Дальний Восток");
  for (const TBranchInfo& b : BranchesOverview(*root)) EXPECT_NE(b.name, "Дальний Восток");
  const auto log = CompanyLog(*root, {.site = site.uid});
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().what, "branch");
  EXPECT_EQ(log.front().value, "Дальний Восток → Юг");
}

TEST(CompanyScreenTest, TheLogIsFilteredByWhoBranchSiteAndTimeAndExportsAsExcelOpensIt) {
  auto root = server->Connect("company_root");
  TLaptop olga("log-olga", "olga"), petr("log-petr", "petr");
  // A value as a panel's text arrives: Windows-1251 bytes, and a formula.
  const std::string cp1251 = "\xd8\xeb\xe5\xe9\xf4 \xb9" "3";
  const sites::TSite north = olga.store->CreateSite({0, "", "Аптека «Ромашка»", "=HYPERLINK(\"x\")", cp1251});
  const sites::TSite south = petr.store->CreateSite({0, "", "Школа №5; корпус 2", "ООО \"Знание\""});
  olga.Sync();
  petr.Sync();
  UpdateTechnician(*root, "olga", {.seesCodes = true});

  const auto all = CompanyLog(*root, {});
  ASSERT_GE(all.size(), 4u);
  // Entries come back newest first: each `when` is no later than the one before it.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1].when, all[i].when);
  const auto olgas = CompanyLog(*root, {.login = "olga"});
  bool addressBytes = false, rightsChange = false;
  for (const TLogEntry& e : olgas) {
    // A login filter returns that person's own entries and also the administrator's entries about
    // them.
    EXPECT_TRUE(e.login == "olga" || (e.login == "company_root" && e.siteName == "olga")) << e.login;
    addressBytes |= e.what == "address" && e.value == cp1251 && e.siteName == "Аптека «Ромашка»";
    // The laptop recorded is this test process's own, because the change was made from here.
    rightsChange |= e.what == "техник изменён" && e.value == "видит коды" && e.laptop == sites::LaptopName();
  }
  EXPECT_TRUE(addressBytes);
  EXPECT_TRUE(rightsChange);
  for (const TLogEntry& e : CompanyLog(*root, {.branch = "Юг", .site = "Школа"})) {
    EXPECT_EQ(e.siteUid, south.uid);
    EXPECT_EQ(e.branch, "Юг");
  }
  EXPECT_TRUE(CompanyLog(*root, {.branch = "Север", .site = "Школа"}).empty());
  EXPECT_FALSE(CompanyLog(*root, {.site = north.uid}).empty());
  // A `to` bound before any entry gives nothing, and a `from` bound before all entries changes
  // nothing.
  EXPECT_TRUE(CompanyLog(*root, {.to = "2020-01-01T00:00:00.000Z"}).empty());
  EXPECT_EQ(CompanyLog(*root, {.from = "2020-01-01T00:00:00.000Z"}).size(), CompanyLog(*root, {}).size());
  // An impossible date such as the 30th of February is rejected instead of rolled over.
  EXPECT_THROW(CompanyLog(*root, {.from = "2026-02-30"}), TeamError);
  EXPECT_EQ(CompanyLog(*root, {.limit = 2}).size(), 2u);

  const std::string csv = LogCsv(CompanyLog(*root, {.site = "Школа"}));
  // The export must start with these three bytes.
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  // The header uses ';' between columns.
  EXPECT_NE(csv.find("Время (UTC);Кто;"), std::string::npos);
  // A value that holds ';' is wrapped in quotes so it stays in one cell.
  EXPECT_NE(csv.find(";\"Школа №5; корпус 2\";"), std::string::npos) << csv;
  // Quotes inside a value are doubled, and each row ends with \r\n.
  EXPECT_NE(csv.find(";\"ООО \"\"Знание\"\"\"\r\n"), std::string::npos) << csv;
  const std::string formula = LogCsv(CompanyLog(*root, {.site = north.uid}));
  EXPECT_NE(formula.find(";\"'=HYPERLINK(\"\"x\"\")\"\r\n"), std::string::npos) << formula;
  EXPECT_EQ(formula.find(";=HYPERLINK"), std::string::npos);
}

}  // namespace
}  // namespace zarvex::team::test

#ifdef ZARVEX_TEAM_CLI_TESTS
namespace zarvex::team::test {
namespace {

// The same from the command line: refused to a technician with the code
// for no access, and the administrator's log written for Excel.
TEST(CompanyScreenTest, TheCommandLineGivesTheAdministratorTheSameAndATechnicianNothing) {
  const std::string db = (server->dir.parent_path() / "company-cli.db").string();
  // Runs one team command as `who`: it appends --admin and a connection URI that carries the login
  // and the server's CA, then returns the exit code and stdout. Stderr is handed back only when
  // asked for, to explain a failure.
  const auto run = [&](std::vector<std::string> words, const std::string& who, std::string* err = nullptr) {
    std::ostringstream out, errors;
    // The input stream is empty, so anything the command tries to read gets nothing.
    std::istringstream in;
    cli::CliEnvironment env{.out = out, .err = errors};
    env.sitesDatabase = db;
    words.push_back("--admin");
    words.push_back("postgresql://" + who + "@127.0.0.1:" + server->port + "/postgres?sslrootcert=" +
                    (server->dir / "ca.crt").string());
    const int code = cli::RunTeamCommand(words, false, env, in);
    if (err) *err = errors.str();
    return std::make_pair(code, out.str());
  };
  for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
           {"technicians"}, {"add-branch", "Запад"}, {"rename-branch", "Юг", "Мой"}, {"remove-branch", "Юг"},
           {"company-log"}}) {
    // Each administrator command run as a technician ends with the no-access exit code.
    EXPECT_EQ(run(words, "petr").first, cli::kNoAccess) << words[0];
  }
  std::string told;
  EXPECT_EQ(run({"add-branch", "Запад"}, "company_root", &told).first, 0) << told;
  EXPECT_EQ(run({"rename-branch", "Запад", "Северо-Запад"}, "company_root").first, 0);
  const auto people = run({"technicians"}, "company_root");
  // The technicians listing is tab-separated: login, branch, role.
  EXPECT_NE(people.second.find("petr\tЮг\ttechnician"), std::string::npos) << people.second;
  EXPECT_EQ(run({"remove-branch", "Северо-Запад"}, "company_root").first, 0);
  // Month 13 is rejected with a nonzero exit.
  EXPECT_NE(run({"company-log", "--from", "2026-13-01"}, "company_root").first, 0);

  const std::string csv = (server->dir.parent_path() / "журнал.csv").string();
  EXPECT_EQ(run({"company-log", "--who", "company_root", "--csv", csv}, "company_root", &told).first, 0) << told;
  std::ifstream file(csv, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  // The rename is logged with its value written as "old → new".
  EXPECT_NE(text.find("филиал переименован;Запад → Северо-Запад\r\n"), std::string::npos) << text;
  // The removal's value is empty, so its row ends right after the separator.
  EXPECT_NE(text.find("филиал удалён;\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace zarvex::team::test
#endif
