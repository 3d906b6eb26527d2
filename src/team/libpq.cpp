/*
 * Loads libpq on first use and looks up each function the program calls, once per process. On
 * success the same table is returned to every caller; otherwise every call throws the same
 * TeamError saying why.
 */
#include "team/libpq.h"

#include <mutex>
#include <string>

#include "team/pg_connection.h"

namespace zarvex::team {

namespace {

template <typename F>
void Find(void* library, const char* name, F& function, std::string& missing) {
  // A function not found leaves a null pointer and adds its name to a comma-separated list.
  function = reinterpret_cast<F>(LibpqFunction(library, name));
  if (!function) missing += std::string(missing.empty() ? "" : ", ") + name;
}

}  // namespace

const TLibpq& Libpq() {
  static TLibpq functions;
  static std::string problem;
  static std::once_flag loaded;
  // call_once runs the loading once, even under concurrent first calls. A failure is remembered in
  // problem and never retried.
  std::call_once(loaded, [] {
    const char* why = nullptr;
    void* library = OpenLibpq(&why);
    if (!library) {
      problem = std::string("Не найдена библиотека клиента PostgreSQL (libpq): ") + (why ? why : "") +
                "; без неё сервер компании недоступен, всё остальное работает";
      // Without the library no function is looked up, and the static table keeps its null
      // pointers.
      return;
    }
    std::string missing;
    Find(library, "PQclear", functions.PQclear, missing);
    Find(library, "PQconnectPoll", functions.PQconnectPoll, missing);
    Find(library, "PQconnectStart", functions.PQconnectStart, missing);
    Find(library, "PQconninfo", functions.PQconninfo, missing);
    Find(library, "PQconninfoFree", functions.PQconninfoFree, missing);
    Find(library, "PQconsumeInput", functions.PQconsumeInput, missing);
    Find(library, "PQencryptPasswordConn", functions.PQencryptPasswordConn, missing);
    Find(library, "PQerrorMessage", functions.PQerrorMessage, missing);
    Find(library, "PQescapeIdentifier", functions.PQescapeIdentifier, missing);
    Find(library, "PQescapeLiteral", functions.PQescapeLiteral, missing);
    Find(library, "PQfinish", functions.PQfinish, missing);
    Find(library, "PQflush", functions.PQflush, missing);
    Find(library, "PQfreemem", functions.PQfreemem, missing);
    Find(library, "PQgetResult", functions.PQgetResult, missing);
    Find(library, "PQgetisnull", functions.PQgetisnull, missing);
    Find(library, "PQgetlength", functions.PQgetlength, missing);
    Find(library, "PQgetvalue", functions.PQgetvalue, missing);
    Find(library, "PQisBusy", functions.PQisBusy, missing);
    Find(library, "PQnfields", functions.PQnfields, missing);
    Find(library, "PQntuples", functions.PQntuples, missing);
    Find(library, "PQresultErrorField", functions.PQresultErrorField, missing);
    Find(library, "PQresultStatus", functions.PQresultStatus, missing);
    Find(library, "PQsendQuery", functions.PQsendQuery, missing);
    Find(library, "PQsendQueryParams", functions.PQsendQueryParams, missing);
    Find(library, "PQsetNoticeProcessor", functions.PQsetNoticeProcessor, missing);
    Find(library, "PQsetnonblocking", functions.PQsetnonblocking, missing);
    Find(library, "PQsocket", functions.PQsocket, missing);
    Find(library, "PQstatus", functions.PQstatus, missing);
    // Every name is looked up before this check, so the message lists all missing functions, not
    // only the first.
    if (!missing.empty()) problem = "Библиотека клиента PostgreSQL (libpq) слишком старая: в ней нет " + missing;
  });
  // Checked on every call, so no caller gets a table with missing functions.
  if (!problem.empty()) throw TeamError(problem);
  return functions;
}

}  // namespace zarvex::team
