#pragma once

#include <libpq-fe.h>

namespace zarvex::team {

// The functions of libpq this program calls, found in the library when the
// first connection is made: a start of the window or of a panel command
// never pays for loading libpq and the twenty libraries it brings.
struct TLibpq {
  decltype(&::PQclear) PQclear;
  decltype(&::PQconnectPoll) PQconnectPoll;
  decltype(&::PQconnectStart) PQconnectStart;
  decltype(&::PQconninfo) PQconninfo;
  decltype(&::PQconninfoFree) PQconninfoFree;
  decltype(&::PQconsumeInput) PQconsumeInput;
  decltype(&::PQencryptPasswordConn) PQencryptPasswordConn;
  decltype(&::PQerrorMessage) PQerrorMessage;
  decltype(&::PQescapeIdentifier) PQescapeIdentifier;
  decltype(&::PQescapeLiteral) PQescapeLiteral;
  decltype(&::PQfinish) PQfinish;
  decltype(&::PQflush) PQflush;
  decltype(&::PQfreemem) PQfreemem;
  decltype(&::PQgetResult) PQgetResult;
  decltype(&::PQgetisnull) PQgetisnull;
  decltype(&::PQgetlength) PQgetlength;
  decltype(&::PQgetvalue) PQgetvalue;
  decltype(&::PQisBusy) PQisBusy;
  decltype(&::PQnfields) PQnfields;
  decltype(&::PQntuples) PQntuples;
  decltype(&::PQresultErrorField) PQresultErrorField;
  decltype(&::PQresultStatus) PQresultStatus;
  decltype(&::PQsendQuery) PQsendQuery;
  decltype(&::PQsendQueryParams) PQsendQueryParams;
  decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor;
  decltype(&::PQsetnonblocking) PQsetnonblocking;
  decltype(&::PQsocket) PQsocket;
  decltype(&::PQstatus) PQstatus;
};
// TeamError, in the installer's words, when libpq is not there.
const TLibpq& Libpq();

// Where each system keeps it (posix/, windows/): the library opened, or
// null with `problem` set; a function of it, or null.
void* OpenLibpq(const char** problem);
void* LibpqFunction(void* library, const char* name);

}  // namespace zarvex::team
