// The program's time to a mapped main window against a bare Qt window of
// the same size built with the same Qt, started in turn on the same X
// display (run under xvfb-run): each start is timed from the spawn to the
// window's MapNotify, then closed at once as a window manager closes it
// (WM_DELETE_WINDOW); prints both medians, their ratio, and the CPU times.
//   bench_window_start [pairs, default 20] [program] [bare window]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct TStart {
  double mappedMs = 0, cpuMs = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}

// One start in `home`: false when no window came within 30 s.
bool StartOnce(xcb_connection_t* x, xcb_window_t root, const std::string& program, const std::string& home,
               TStart& result) {
  const std::string homeVar = "HOME=" + home, config = "XDG_CONFIG_HOME=" + home + "/.config",
                    data = "XDG_DATA_HOME=" + home + "/.local/share", runtime = "XDG_RUNTIME_DIR=" + home + "/run";
  std::vector<std::string> env = {homeVar, config, data, runtime};
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (kv.rfind("HOME=", 0) && kv.rfind("XDG_", 0) && kv.rfind("QT_QPA_PLATFORM=", 0)) env.push_back(kv);
  }
  std::vector<char*> envp;
  for (std::string& kv : env) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addchdir_np(&files, home.c_str());
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, path.c_str(), &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(), std::strerror(spawned));
    return false;
  }
  xcb_window_t window = XCB_WINDOW_NONE;
  const Clock::time_point giveUp = start + std::chrono::seconds(30);
  while (window == XCB_WINDOW_NONE && Clock::now() < giveUp) {
    xcb_generic_event_t* e = xcb_poll_for_event(x);
    if (!e) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
      // A menu or tooltip maps itself override-redirect; the main window does not.
      if (!map->override_redirect && map->event == root) window = map->window;
    }
    std::free(e);
  }
  result.mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (window != XCB_WINDOW_NONE) {
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = Atom(x, "WM_PROTOCOLS");
    close.data.data32[0] = Atom(x, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    xcb_flush(x);
  }
  // Closed, or ended for good after 10 s.
  int status = 0;
  rusage usage{};
  const Clock::time_point closing = Clock::now();
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() - closing > std::chrono::seconds(10)) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  result.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  // What the close left on the queue belongs to this start.
  while (xcb_generic_event_t* e = xcb_poll_for_event(x)) std::free(e);
  return window != XCB_WINDOW_NONE;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string program = argc > 2 ? argv[2] : ZARVEX_SETTINGS_PROGRAM;
  const std::string bare = argc > 3 ? argv[3] : ZARVEX_BARE_WINDOW;
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (!x || xcb_connection_has_error(x)) {
    std::fprintf(stderr, "no X display: run under xvfb-run\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);

  // Each in a home of its own, started once before timing: the program's
  // working folder, settings file and site database are there as on any
  // installer's laptop after the first day.
  char pattern[] = "/tmp/zarvex-window-start-XXXXXX";
  const std::filesystem::path work = mkdtemp(pattern);
  const std::string homes[2] = {(work / "program").string(), (work / "bare").string()};
  const std::string programs[2] = {program, bare};
  for (const std::string& home : homes) std::filesystem::create_directories(home + "/run");
  std::filesystem::permissions(homes[0] + "/run", std::filesystem::perms::owner_all);
  std::filesystem::permissions(homes[1] + "/run", std::filesystem::perms::owner_all);
  std::vector<double> mapped[2], cpu[2];
  for (int i = -1; i < pairs; ++i) {
    for (int which = 0; which < 2; ++which) {
      TStart s;
      if (!StartOnce(x, root, programs[which], homes[which], s)) {
        std::fprintf(stderr, "%s: no window within 30 s\n", programs[which].c_str());
        return 1;
      }
      if (i < 0) continue;  // the warm-up start
      mapped[which].push_back(s.mappedMs);
      cpu[which].push_back(s.cpuMs);
    }
  }
  std::filesystem::remove_all(work);
  const double p = Median(mapped[0]), b = Median(mapped[1]);
  std::printf("time to a mapped window, median of %d paired starts under one X display:\n", pairs);
  std::printf("  zarvex-settings %.1f ms (min %.1f, max %.1f), CPU %.1f ms\n", p,
              *std::min_element(mapped[0].begin(), mapped[0].end()), *std::max_element(mapped[0].begin(), mapped[0].end()),
              Median(cpu[0]));
  std::printf("  bare Qt window  %.1f ms (min %.1f, max %.1f), CPU %.1f ms\n", b,
              *std::min_element(mapped[1].begin(), mapped[1].end()), *std::max_element(mapped[1].begin(), mapped[1].end()),
              Median(cpu[1]));
  std::printf("  ratio %.2f (wall), %.2f (CPU)\n", p / b, Median(cpu[0]) / Median(cpu[1]));
  std::printf("  each start, program/bare ms:");
  for (int i = 0; i < pairs; ++i) std::printf(" %.0f/%.0f", mapped[0][i], mapped[1][i]);
  std::printf("\n");
  xcb_disconnect(x);
  return 0;
}
