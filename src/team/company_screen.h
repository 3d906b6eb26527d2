#pragma once

#include <optional>
#include <string>
#include <vector>

#include "team/pg_connection.h"

namespace zarvex::team {

// What the company's administrator reads and does, over functions the
// server refuses to anyone who is not a member of the schema's owner role.
// Every action is kept in the company's log with this computer's name.

// Whether this connection's login administers the company.
bool IsAdministrator(TPgConnection& server);

struct TTechnicianInfo {
  std::string login, branch, role, added, synced;  // times: UTC, synced empty: never
  bool seesCodes = false, active = false;
  std::string laptops;  // the laptops' names (their word), last synced first
};
std::vector<TTechnicianInfo> TechniciansOverview(TPgConnection& admin);

struct TBranchInfo {
  std::string name;
  int technicians = 0, sites = 0;
};
std::vector<TBranchInfo> BranchesOverview(TPgConnection& admin);
void AddBranch(TPgConnection& admin, const std::string& name);
void RenameBranch(TPgConnection& admin, const std::string& name, const std::string& newName);
// Only a branch without technicians and sites.
void RemoveBranch(TPgConnection& admin, const std::string& name);

struct TSiteInfo {
  std::string uid, name, address, branch;
  std::string changed, changedBy, synced;  // UTC; empty: nothing yet
};
std::vector<TSiteInfo> SitesOverview(TPgConnection& admin);

// Empty fields take all; `site` is a uid or a piece of a site's name;
// `from` and `to` are UTC times, `to` not included.
struct TLogFilter {
  std::string login, branch, site, from, to;
  int limit = 5000;
};
struct TLogEntry {
  std::string when, login, laptop, claimed, branch, siteUid, siteName, what, value;
};
// Newest first.
std::vector<TLogEntry> CompanyLog(TPgConnection& admin, const TLogFilter& filter);
// What a log row's `what` says, in words ("название", "снимок", "перенос", …).
std::string LogWhatWords(const std::string& what);
// The rows as a spreadsheet opens them: UTF-8 with a byte order mark, `;`
// between fields (a Russian Excel's list separator), CRLF, quoted where
// needed; a value a spreadsheet would run as a formula is kept as text.
std::string LogCsv(const std::vector<TLogEntry>& rows);

// Keeps an administrator's action in the company's log; called inside the
// action's own transaction, so neither is kept without the other.
void NoteAction(TPgConnection& admin, const std::string& action, const std::string& subject,
                const std::string& branch, const std::string& detail);

}  // namespace zarvex::team
