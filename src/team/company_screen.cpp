/*
 * Serves the administrator's screen over the company server. Each read runs a zarvex schema
 * function and turns its rows into structs, with times formatted as UTC text by the server and
 * bytea columns decoded by ByteaOf. Each change passes this laptop's name along. The log can be
 * filtered, its what codes put into Russian words and exported as semicolon-separated CSV.
 */
#include "team/company_screen.h"

#include "sites/field_changes.h"
#include "sites/utc_time.h"

namespace zarvex::team {

namespace {

// A NULL cell reads as an empty string.
std::string Text(const TRow& r, size_t i) { return r[i].value_or(""); }

// Times as the program writes them everywhere: UTC, to the second.
constexpr const char* kUtc = "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'";

// The column name is spliced into the SQL as written, and every call here passes a fixed name; a
// NULL time becomes ''.
std::string Utc(const std::string& column) {
  return "coalesce(to_char(" + column + " AT TIME ZONE 'UTC', " + kUtc + "), '')";
}

// Checked here, so the server never has to word a bad time.
std::optional<std::string> Instant(const std::string& utc) {
  // An empty bound gives nullopt, sent as SQL NULL, which leaves that side open; a malformed time
  // throws before any query is sent.
  if (utc.empty()) return std::nullopt;
  if (!sites::UtcMillis(utc)) throw TeamError("Время должно быть в UTC, в виде ГГГГ-ММ-ДДTЧЧ:ММ:СС.мммZ: " + utc);
  return utc;
}

}  // namespace

bool IsAdministrator(TPgConnection& server) {
  // PostgreSQL returns a boolean as the text 't' or 'f', so only 't' means a member.
  return server.Query("SELECT pg_has_role(session_user, 'zarvex_owner', 'MEMBER')")[0][0] == std::string("t");
}

void NoteAction(TPgConnection& admin, const std::string& action, const std::string& subject,
                const std::string& branch, const std::string& detail) {
  // A server not yet migrated to the company's log has nowhere to keep it.
  if (admin.Query("SELECT to_regprocedure('zarvex.note_action(text, text, text, text, text)') IS NULL")[0][0] ==
      std::string("t")) {
    // Only the note is skipped; the action itself goes on.
    return;
  }
  admin.Query("SELECT zarvex.note_action($1, $2, $3, $4, $5)", {sites::LaptopName(), action, subject, branch, detail});
}

std::vector<TTechnicianInfo> TechniciansOverview(TPgConnection& admin) {
  std::vector<TTechnicianInfo> list;
  for (const TRow& r : admin.Query("SELECT login, branch, role, sees_codes, active, " + Utc("added") + ", " +
                                   Utc("synced") + ", laptops FROM zarvex.technicians_overview()")) {
    TTechnicianInfo t;
    t.login = Text(r, 0);
    t.branch = Text(r, 1);
    t.role = Text(r, 2);
    t.seesCodes = Text(r, 3) == "t";
    t.active = Text(r, 4) == "t";
    t.added = Text(r, 5);
    t.synced = Text(r, 6);
    t.laptops = Text(r, 7);
    list.push_back(std::move(t));
  }
  return list;
}

std::vector<TBranchInfo> BranchesOverview(TPgConnection& admin) {
  std::vector<TBranchInfo> list;
  for (const TRow& r : admin.Query("SELECT name, technicians, sites FROM zarvex.branches_overview()")) {
    // The counts arrive as text and are parsed with std::stoi.
    list.push_back({Text(r, 0), std::stoi(Text(r, 1)), std::stoi(Text(r, 2))});
  }
  return list;
}

void AddBranch(TPgConnection& admin, const std::string& name) {
  admin.Query("SELECT zarvex.add_branch($1, $2)", {name, sites::LaptopName()});
}

void RenameBranch(TPgConnection& admin, const std::string& name, const std::string& newName) {
  admin.Query("SELECT zarvex.rename_branch($1, $2, $3)", {name, newName, sites::LaptopName()});
}

void RemoveBranch(TPgConnection& admin, const std::string& name) {
  admin.Query("SELECT zarvex.remove_branch($1, $2)", {name, sites::LaptopName()});
}

std::vector<TSiteInfo> SitesOverview(TPgConnection& admin) {
  std::vector<TSiteInfo> list;
  for (const TRow& r : admin.Query("SELECT uid, name, address, branch, " + Utc("changed") + ", coalesce(changed_by, ''), " +
                                   Utc("synced") + " FROM zarvex.sites_overview()")) {
    // Name and address are bytea, decoded from hex; the other columns are plain text.
    list.push_back({Text(r, 0), ByteaOf(r[1]), ByteaOf(r[2]), Text(r, 3), Text(r, 4), Text(r, 5), Text(r, 6)});
  }
  return list;
}

std::vector<TLogEntry> CompanyLog(TPgConnection& admin, const TLogFilter& f) {
  const std::optional<std::string> from = Instant(f.from), to = Instant(f.to);
  std::vector<TLogEntry> list;
  for (const TRow& r :
       admin.Query("SELECT " + Utc("done") + ", done_by, laptop, claimed, branch, site_uid, site_name, what, value "
                   "FROM zarvex.company_log($1, $2, $3, $4::timestamptz, $5::timestamptz, $6)",
                   {f.login, f.branch, f.site, from, to, std::to_string(f.limit)})) {
    list.push_back({Text(r, 0), Text(r, 1), Text(r, 2), Text(r, 3), Text(r, 4), Text(r, 5), ByteaOf(r[6]), Text(r, 7),
                    ByteaOf(r[8])});
  }
  return list;
}

std::string LogWhatWords(const std::string& what) {
  // A non-negative result indexes kSiteFieldWords; other codes get one of two fixed words or stay
  // as they are.
  const int field = sites::FieldByWords(what);
  if (field >= 0) return sites::kSiteFieldWords[field];
  if (what == "snapshot") return "снимок";
  if (what == "branch") return "перенос в филиал";
  return what;
}

namespace {

// A leading =, +, -, @, tab or CR first gets an apostrophe. A field containing ;, a quote, CR or
// LF is then wrapped in quotes with each quote doubled, so a"b gives "a""b".
std::string CsvField(std::string value) {
  // A cell starting so would be run by the spreadsheet as a formula.
  if (!value.empty() && std::string("=+-@\t\r").find(value[0]) != std::string::npos) value.insert(0, "'");
  if (value.find_first_of(";\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string LogCsv(const std::vector<TLogEntry>& rows) {
  // The CSV begins with the UTF-8 byte order mark.
  std::string csv = "\xEF\xBB\xBF";
  const auto line = [&csv](const std::vector<std::string>& fields) {
    // Fields are joined by ';', and each line ends in CRLF.
    for (size_t i = 0; i < fields.size(); ++i) csv += (i ? ";" : "") + CsvField(fields[i]);
    csv += "\r\n";
  };
  line({"Время (UTC)", "Кто", "Ноутбук (по его словам)", "Техник (по словам ноутбука)", "Филиал", "Объект",
        "Код объекта", "Что", "Значение"});
  for (const TLogEntry& e : rows) {
    // The order follows the header line: site name before site code, and what in words.
    line({e.when, e.login, e.laptop, e.claimed, e.branch, e.siteName, e.siteUid, LogWhatWords(e.what), e.value});
  }
  return csv;
}

}  // namespace zarvex::team
