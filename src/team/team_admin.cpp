/*
 * Administers the company's PostgreSQL database through an administrator's connection: it migrates
 * the schema step by step, and it creates, changes and disables technicians' login roles together
 * with their rows in zarvex.technicians. Each technician change runs in one TPgTransaction. It
 * first checks that the login is one this program made, puts the role into one of the three
 * zarvex_ groups, and records the action with NoteAction before committing. Passwords are hashed
 * before the transaction opens. Moving a site, listing laptops' syncs and listing branches are
 * single queries.
 */
#include "team/team_admin.h"

#include "team/company_screen.h"
#include "team/team_schema_sql.h"

namespace zarvex::team {

int InitTeamSchema(TPgConnection& admin) {
  TPgTransaction t(admin);
  // One init at a time, wherever it runs from.
  admin.Exec("SELECT pg_advisory_xact_lock(hashtext('zarvex team schema'))");
  int version = 0;
  // to_regclass gives NULL for a missing table, so the answer is "t" only once an earlier init has
  // created the version table; until then version stays 0 and every step runs.
  if (admin.Query("SELECT to_regclass('zarvex.schema_version') IS NOT NULL")[0][0] == "t") {
    version = std::stoi(*admin.Query("SELECT max(version) FROM zarvex.schema_version")[0][0]);
  }
  // Refusing before any step runs leaves the newer schema untouched, and the throw unwinds the
  // transaction.
  if (version > kTeamSchemaVersion) {
    throw TeamError("База компании версии " + std::to_string(version) + " новее этой программы (знает до " +
                    std::to_string(kTeamSchemaVersion) + "): обновите программу; ничего не изменено");
  }
  const auto& steps = TeamSchemaSteps();
  // Each version from the one found up to kTeamSchemaVersion - 1 runs its own step. Found 3 with 5
  // known runs steps[3] and steps[4]; found 5 runs none.
  for (int v = version; v < kTeamSchemaVersion; ++v) admin.Exec(steps[static_cast<size_t>(v)]);
  t.Commit();
  // This is the version found before migrating, not the one reached.
  return version;
}

const char* RoleName(TRole role) {
  switch (role) {
    case TRole::Senior: return "senior";
    case TRole::Admin: return "admin";
    // Technician breaks out so that the final return also answers for a value outside the enum.
    case TRole::Technician: break;
  }
  return "technician";
}

TRole RoleByName(const std::string& name) {
  if (name == "technician") return TRole::Technician;
  if (name == "senior") return TRole::Senior;
  if (name == "admin") return TRole::Admin;
  // Only the three exact lowercase names are accepted.
  throw TeamError("Роль должна быть technician, senior или admin: " + name);
}

namespace {

// PostgreSQL cuts a name past 63 bytes without a word: two long names
// would become one login.
void CheckLogin(const std::string& login) {
  if (login.empty()) throw TeamError("Нужно имя техника");
  // size() counts bytes, not letters.
  if (login.size() > 63) {
    throw TeamError("Имя входа «" + login + "» длиннее 63 байт (" + std::to_string(login.size()) +
                    "): PostgreSQL обрезал бы его; выберите короче (кириллица занимает 2 байта на букву)");
  }
}

// Only logins this program made for technicians may be changed: never the
// schema's roles, the administrator, or anyone else's role on the server.
bool IsTechniciansLogin(TPgConnection& admin, const std::string& login) {
  // The login must both have a technicians row and be a server role without those rights. An empty
  // answer means no.
  return !admin.Query("SELECT 1 FROM zarvex.technicians t JOIN pg_roles r ON r.rolname = t.login "
                      "WHERE t.login = $1 AND NOT r.rolsuper AND NOT r.rolcreaterole AND NOT r.rolbypassrls "
                      "AND NOT pg_has_role(t.login, 'zarvex_owner', 'MEMBER')",
                      {login})
              .empty();
}

// The group of his role, and a session that may not sit in an open
// transaction or one long statement, which would hold every laptop's pull.
void SetRoleGroup(TPgConnection& admin, const std::string& who, TRole role) {
  // Senior gives zarvex_senior.
  const std::string group = std::string("zarvex_") + RoleName(role);
  // The other two groups are revoked first, so a changed role leaves the login in the new group
  // alone. `who` must already be quoted by the caller.
  for (const char* other : {"zarvex_technician", "zarvex_senior", "zarvex_admin"}) {
    if (group != other) admin.Exec(std::string("REVOKE ") + other + " FROM " + who);
  }
  admin.Exec("GRANT " + group + " TO " + who);
  // ALTER ROLE SET takes effect for the login's sessions that start after it.
  admin.Exec("ALTER ROLE " + who + " SET idle_in_transaction_session_timeout = '20s'");
  admin.Exec("ALTER ROLE " + who + " SET statement_timeout = '60s'");
}

// Ends every session of the login, so what it held is let go at once.
void EndSessions(TPgConnection& admin, const std::string& login) {
  const std::string who = admin.QuoteIdentifier(login);
  // An administrator who is no superuser may end a role's sessions while
  // a member of it, here only for this transaction.
  const bool member = admin.Query("SELECT pg_has_role(current_user, $1, 'USAGE')", {login})[0][0] == std::string("t");
  // The grant happens only when the administrator is not already a member. That way the revoke
  // below never takes away a membership he held before.
  if (!member) admin.Exec("GRANT " + who + " TO CURRENT_USER");
  // The administrator's own backend is left out, so his connection and transaction survive.
  admin.Query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = $1 AND pid <> pg_backend_pid()",
              {login});
  if (!member) admin.Exec("REVOKE " + who + " FROM CURRENT_USER");
}

}  // namespace

void AddTechnician(TPgConnection& admin, const std::string& login, const std::string& branch, TRole role,
                   const std::string& password, bool seesCodes) {
  CheckLogin(login);
  if (branch.empty()) throw TeamError("Нужен филиал техника");
  if (password.size() < 8) throw TeamError("Пароль техника должен быть не короче 8 знаков");
  const std::string who = admin.QuoteIdentifier(login);
  // The password is hashed before the transaction opens, and only the hash reaches the SQL text
  // below.
  const std::string hashed = admin.EncryptPassword(password, login);
  TPgTransaction t(admin);
  // An existing role gets one of two refusals, depending on whether it is one of this program's
  // technicians.
  if (admin.Query("SELECT 1 FROM pg_roles WHERE rolname = $1", {login}).size() == 1) {
    if (IsTechniciansLogin(admin, login)) {
      throw TeamError("Техник " + login + " уже есть: его роль, филиал и пароль меняет team update-technician");
    }
    throw TeamError("Роль " + login + " уже есть на сервере и сделана не этой программой: техником её не сделать");
  }
  admin.Exec("CREATE ROLE " + who + " LOGIN PASSWORD " + admin.QuoteLiteral(hashed));
  // The schema's owner may end his sessions: a pull ends a push that hangs.
  admin.Exec("GRANT " + who + " TO zarvex_owner");
  SetRoleGroup(admin, who, role);
  admin.Query("INSERT INTO zarvex.branches VALUES ($1) ON CONFLICT DO NOTHING", {branch});
  // A technicians row left without a server role is updated and made active again instead of
  // failing on the login key.
  admin.Query(
      "INSERT INTO zarvex.technicians(login, branch, role, sees_codes) VALUES ($1, $2, $3, $4) "
      "ON CONFLICT (login) DO UPDATE SET branch = $2, role = $3, sees_codes = $4, active = true",
      {login, branch, std::string(RoleName(role)), std::string(seesCodes || role != TRole::Technician ? "t" : "f")});
  NoteAction(admin, "техник добавлен", login, branch,
             std::string(RoleName(role)) + (seesCodes || role != TRole::Technician ? ", видит коды" : ""));
  t.Commit();
}

void UpdateTechnician(TPgConnection& admin, const std::string& login, const TTechnicianUpdate& update) {
  CheckLogin(login);
  // Optional fields are checked only when they are given.
  if (update.branch && update.branch->empty()) throw TeamError("Нужен филиал техника");
  if (update.password && update.password->size() < 8) throw TeamError("Пароль техника должен быть не короче 8 знаков");
  const std::string who = admin.QuoteIdentifier(login);
  const std::optional<std::string> hashed =
      update.password ? std::optional<std::string>(admin.EncryptPassword(*update.password, login)) : std::nullopt;
  TPgTransaction t(admin);
  if (!IsTechniciansLogin(admin, login)) throw TeamError("Нет такого техника: " + login);
  // Row [0] exists because IsTechniciansLogin just found this login in zarvex.technicians.
  const TRow now = admin.Query("SELECT role, sees_codes FROM zarvex.technicians WHERE login = $1", {login})[0];
  // A stored role name RoleByName does not know throws TeamError and rolls the transaction back.
  const TRole role = update.role ? *update.role : RoleByName(now[0].value_or(""));
  const bool codes = update.seesCodes ? *update.seesCodes : now[1] == std::string("t");
  if (hashed) admin.Exec("ALTER ROLE " + who + " LOGIN PASSWORD " + admin.QuoteLiteral(*hashed));
  // Groups and timeouts are applied again even when the role is unchanged.
  SetRoleGroup(admin, who, role);
  if (update.branch) admin.Query("INSERT INTO zarvex.branches VALUES ($1) ON CONFLICT DO NOTHING", {*update.branch});
  // An absent branch goes as NULL, and coalesce then keeps the stored one.
  admin.Query("UPDATE zarvex.technicians SET role = $2, sees_codes = $3, branch = coalesce($4, branch), active = true "
              "WHERE login = $1",
              {login, std::string(RoleName(role)), std::string(codes || role != TRole::Technician ? "t" : "f"),
               update.branch});
  std::string what;
  // A new role senior plus a new password gives "роль senior, новый пароль".
  const auto add = [&what](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
  if (update.role) add(std::string("роль ") + RoleName(*update.role));
  if (update.branch) add("филиал " + *update.branch);
  if (update.seesCodes) add(*update.seesCodes ? "видит коды" : "не видит коды");
  if (update.password) add("новый пароль");
  const std::optional<std::string> branch =
      admin.Query("SELECT branch FROM zarvex.technicians WHERE login = $1", {login})[0][0];
  NoteAction(admin, "техник изменён", login, branch.value_or(""), what);
  t.Commit();
}

void RemoveTechnician(TPgConnection& admin, const std::string& login) {
  CheckLogin(login);
  TPgTransaction t(admin);
  if (!IsTechniciansLogin(admin, login)) throw TeamError("Нет такого техника: " + login);
  // The row stays, marked inactive, so what the technician pushed keeps its name.
  const std::optional<std::string> branch =
      admin.Query("UPDATE zarvex.technicians SET active = false WHERE login = $1 RETURNING branch", {login})[0][0];
  NoteAction(admin, "техник удалён", login, branch.value_or(""), "");
  // NOLOGIN comes before the sessions end, so the technician cannot connect again in between.
  admin.Exec("ALTER ROLE " + admin.QuoteIdentifier(login) + " NOLOGIN");
  EndSessions(admin, login);
  t.Commit();
}

std::string MoveSite(TPgConnection& caller, const std::string& siteUid, const std::string& branch) {
  if (branch.empty()) throw TeamError("Нужен филиал, куда перенести объект");
  // A NULL answer from the server becomes an empty string.
  return caller.Query("SELECT zarvex.move_site($1, $2)", {siteUid, branch})[0][0].value_or("");
}

std::vector<TLaptopSync> Laptops(TPgConnection& admin) {
  std::vector<TLaptopSync> list;
  // daysSince is whole days since the sync, rounded down: 36 hours gives 1. synced is ISO time in
  // UTC with milliseconds.
  for (const TRow& r : admin.Query(
           "SELECT login, coalesce(branch, ''), laptop, to_char(synced AT TIME ZONE 'UTC', "
           "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), sent, taken, waiting, refused, coalesce(active, false), "
           "floor(extract(epoch FROM now() - synced) / 86400)::integer FROM zarvex.laptops()")) {
    const auto text = [&](size_t i) { return r[i].value_or(""); };
    // The values go in the order TLaptopSync declares its fields, and "t" means active.
    list.push_back({text(0), text(1), text(2), text(3), std::stoi(text(4)), std::stoi(text(5)), std::stoi(text(6)),
                    std::stoi(text(7)), text(8) == "t", std::stoi(text(9))});
  }
  return list;
}

std::vector<std::string> Branches(TPgConnection& admin) {
  std::vector<std::string> names;
  // The names come back in name order.
  for (const TRow& r : admin.Query("SELECT name FROM zarvex.branches ORDER BY name")) names.push_back(*r[0]);
  return names;
}

}  // namespace zarvex::team
