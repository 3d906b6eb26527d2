#include <windows.h>

#include <string>

#include "team/libpq.h"

namespace zarvex::team {

void* OpenLibpq(const char** problem) {
  // The one installed beside the program first; else where Windows looks
  // for a DLL the program would have linked (the tests' build folders).
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  HMODULE library = nullptr;
  if (length > 0 && length < MAX_PATH) {
    std::wstring beside(path, length);
    beside.resize(beside.find_last_of(L"\\/") + 1);
    library = LoadLibraryExW((beside + L"libpq.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (!library) library = LoadLibraryW(L"libpq.dll");
  if (!library) *problem = "libpq.dll нет рядом с программой";
  return reinterpret_cast<void*>(library);
}

void* LibpqFunction(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace zarvex::team
