/*
 * Loads the PostgreSQL client library at run time with dlopen and looks up its functions by name.
 */
#include <dlfcn.h>

#include "team/libpq.h"

namespace zarvex::team {

void* OpenLibpq(const char** problem) {
  void* library = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
  if (!library) *problem = dlerror();
  return library;
}

void* LibpqFunction(void* library, const char* name) { return dlsym(library, name); }

}  // namespace zarvex::team
