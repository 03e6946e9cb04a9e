/*
 * Starts and probes an Xvfb server, spawns programs with extra environment entries, and inspects
 * the display's windows. Waits go through WaitUntil, which polls a predicate every 20 ms until a
 * deadline. The window lookups and the focus, drawn, viewable and place checks each open their own
 * connection and install an error handler that ignores X errors. They call XSync before restoring
 * the previous handler, so errors from their own requests arrive while it is still in place.
 * XvfbServer owns the server process and reaps it in its destructor, and WindowManager does the
 * same for openbox.
 */
#include "tests/player/support/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/spawn_signals.h"

// The test's own environment, handed on to spawned children.
extern char** environ;

// Used once for reading the display number and again for the first answer, so a start may take up
// to about two minutes.
enum { ZV_SERVER_START_SECONDS = 60 };

static bool Answers(const char* display) {
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return false;
  XCloseDisplay(d);
  return true;
}

// The pid > 0 guard matters because waitpid(-1) would wait for any child. A child that has exited
// is reaped here, and from then on this returns false.
static bool Alive(pid_t pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

// Starts Xvfb with its standard input and output on /dev/null and, when
// displayFd >= 0, that descriptor as descriptor 3.
static pid_t StartXvfb(const std::vector<std::string>& words, int displayFd) {
  // Copied because posix_spawn takes non-const char pointers.
  std::vector<std::string> w(words);
  std::vector<char*> argv;
  for (std::string& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // dup2 onto 3 clears close-on-exec on the copy, so the pipe's write end survives exec only as
  // descriptor 3, which is what "-displayfd 3" names.
  if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, 3);
  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno, and pid is not meaningful after
  // a failure.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

XvfbServer::XvfbServer(const std::vector<std::string>& extra) {
  int fds[2];
  // O_CLOEXEC keeps both ends out of any other child. On failure pid_ stays -1 and ready_ stays
  // false.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> words{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
  // Screen 0 is 800 x 600 x 24 unless the extra arguments say otherwise.
  if (std::find(extra.begin(), extra.end(), "-screen") == extra.end())
    words.insert(words.end(), {"-screen", "0", "800x600x24"});
  words.insert(words.end(), extra.begin(), extra.end());
  pid_ = StartXvfb(words, fds[1]);
  // Without closing the parent's copy of the write end, read would never see end-of-file after
  // Xvfb exits.
  close(fds[1]);
  // The server writes its display number once it takes connections.
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ZV_SERVER_START_SECONDS);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // The 200 ms timeout lets the loop notice a dead server and the deadline.
    if (poll(&p, 1, 200) <= 0) {
      if (!Alive(pid_)) break;
      continue;
    }
    char c;
    // Reads one byte at a time up to the newline. End-of-file or an error ends the loop.
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    // For example, "17\n" gives the number "17" and the name ":17".
    number += c;
  }
  close(fds[0]);
  // With no number, name_ stays empty and ready_ false, yet the destructor still ends any process
  // that started.
  if (number.empty()) return;
  name_ = ":" + number;
  ready_ = WaitUntil([this] { return Answers(name_.c_str()); }, ZV_SERVER_START_SECONDS);
}

XvfbServer::XvfbServer(const char* display, const std::vector<std::string>& extra) : name_(display) {
  std::vector<std::string> words{"Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"};
  words.insert(words.end(), extra.begin(), extra.end());
  pid_ = StartXvfb(words, -1);
  // The wait ends early when the process has exited, and the last Answers call decides ready_.
  ready_ = pid_ > 0 && WaitUntil([this] { return Answers(name_.c_str()) || !Alive(pid_); }, ZV_SERVER_START_SECONDS) &&
           Answers(name_.c_str());
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  // A stopped process leaves SIGTERM pending until it is continued, so without SIGCONT the waitpid
  // below would block.
  Continue();
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

void XvfbServer::Kill() {
  if (pid_ <= 0) return;
  // SIGKILL ends even a stopped process. Setting pid_ to -1 turns the destructor, Stop and
  // Continue into no-ops.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  ready_ = false;
}

void XvfbServer::Stop() {
  if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return;
  stopped_ = true;
  // kill returns before the server has stopped: until it is scheduled it
  // still answers. Waiting for the stop makes "stopped" mean stopped.
  int status = 0;
  // WUNTRACED makes waitpid return once the child has stopped. The loop retries only on EINTR.
  while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
}

void XvfbServer::Continue() {
  // stopped_ is cleared even when there is no process.
  if (pid_ > 0 && stopped_) kill(pid_, SIGCONT);
  stopped_ = false;
}

std::string XvfbServer::Describe() const {
  std::string out = "server " + name_ + ", process state ";
  std::string stat = ReadFileText("/proc/" + std::to_string(pid_) + "/stat");
  // The stat line reads "pid (comm) S ...". The last ')' is used because comm may contain one, and
  // the state letter sits two characters after it: "123 (Xvfb) S 1" gives "S".
  size_t close = stat.rfind(')');
  out += close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "unknown";
  // Shorter than ":N" means there is no display number, as when -displayfd gave nothing.
  if (name_.size() < 2) return out;
  // Listening sockets (state 01) on the display's file and abstract names,
  // and how many of them are this server's own (by the sockets' inodes).
  const std::string file = "/tmp/.X11-unix/X" + name_.substr(1);
  std::set<std::string> own;
  std::error_code error;
  // The error_code overloads give an empty loop, not an exception, when the process or its fd
  // folder is gone.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
    std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    // "socket:[12345]" yields "12345".
    if (target.rfind("socket:[", 0) == 0) own.insert(target.substr(8, target.size() - 9));
  }
  int onFile = 0, onName = 0, ours = 0;
  std::ifstream table("/proc/net/unix");
  std::string line;
  while (std::getline(table, line)) {
    size_t path = line.rfind(' ');
    // The path is the last field, with abstract names shown with a leading "@"; " 01 " is the
    // listening state column.
    if (path == std::string::npos || line.find(" 01 ") == std::string::npos) continue;
    std::string bound = line.substr(path + 1);
    if (bound != file && bound != "@" + file) continue;
    // Each matching line counts toward exactly one of onFile and onName.
    onFile += bound == file;
    onName += bound != file;
    std::istringstream fields(line);
    std::string field, inode;
    // Keeps the seventh field, the socket's inode.
    for (int i = 0; i < 7 && fields >> field; i++) inode = field;
    ours += own.count(inode) != 0;
  }
  return out + ", " + file + " bound " + std::to_string(onFile) + " times, @" + file + " bound " +
         std::to_string(onName) + " times, " + std::to_string(ours) + " of them by this server";
}

pid_t SpawnWithOutput(const std::vector<std::string>& words, const std::vector<std::string>& env,
                      const std::string& outPath) {
  std::vector<std::string> w(words), e(env);
  std::vector<char*> argv, envp;
  for (std::string& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The given entries come before the inherited ones in the child's environment.
  for (std::string& s : e) envp.push_back(s.data());
  // The inherited strings are passed by pointer, not copied.
  for (char** p = environ; *p != nullptr; p++) envp.push_back(*p);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Output is replaced on each run and readable by its owner only; standard error is inherited.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attr;
  InitDefaultSignalAttributes(&attr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string RunOnDisplay(const char* display, const std::string& command) {
  // The command goes through the shell with DISPLAY set for it alone, and its standard error is
  // discarded.
  std::string line = std::string("DISPLAY=") + display + " " + command + " 2>/dev/null";
  FILE* p = popen(line.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

int WaitForEnd(pid_t pid, int seconds) {
  int status = -1;
  // Returns the raw wait status. On timeout the process is killed and reaped, so no zombie
  // remains.
  if (WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return status;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool WaitUntil(const std::function<bool()>& ready, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    // The predicate is checked before the deadline, so even 0 seconds gives one check.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A property of the window as bytes ("" when it has none).
static std::string Property(Display* d, Window w, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  // Reads up to 1024 32-bit units without deleting the property.
  if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (actual != None && format == 8) value.assign(reinterpret_cast<char*>(data), count);
    // Xlib hands 32-bit property items to the client as longs; only the first is kept, so
    // _NET_WM_PID 4242 gives "4242". Other formats give "".
    if (actual != None && format == 32 && count >= 1) value = std::to_string(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return value;
}

static int IgnoreXError(Display*, XErrorEvent*) { return 0; }

unsigned long WindowPidOf(Display* d, unsigned long window) {
  std::string pid = Property(d, window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL);
  return pid.empty() ? 0 : std::stoul(pid);
}

unsigned long TopLevelWindowOf(Display* d, unsigned long window) {
  Window w = window;
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  // A failed XQueryTree, because the window is gone, returns None. A client window inside a frame
  // inside the root gives the frame.
  while (XQueryTree(d, w, &root, &parent, &children, &count) != 0) {
    if (children != nullptr) XFree(children);
    if (parent == root || parent == None) return w;
    w = parent;
  }
  return None;
}

// The first viewable window under top (depth first) that matches.
static Window FindViewable(Display* d, Window top, const std::function<bool(Window)>& matches) {
  XWindowAttributes a{};
  // The window itself is tested before its children, and hidden subtrees are still searched.
  if (XGetWindowAttributes(d, top, &a) != 0 && a.map_state == IsViewable && matches(top)) return top;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, top, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  // Stops at the first child subtree that yields a match.
  for (unsigned i = 0; i < count && found == 0; i++) found = FindViewable(d, children[i], matches);
  if (children != nullptr) XFree(children);
  return found;
}

// Walks the display's tree until a viewable window matches; 0 after the seconds.
static unsigned long AwaitWindow(const char* display, int seconds,
                                 const std::function<bool(Display*, Window)>& matches) {
  Display* d = nullptr;
  // Opening is retried because the server may not yet take connections; the lambda keeps the
  // successful connection in d.
  if (!WaitUntil([&] { return (d = XOpenDisplay(display)) != nullptr; }, seconds)) return 0;
  // Windows come and go while the tree is walked.
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  Window found = 0;
  // The result is ignored: found stays 0 when the deadline passes.
  WaitUntil(
      [&] {
        found = FindViewable(d, DefaultRootWindow(d), [&](Window w) { return matches(d, w); });
        return found != 0;
      },
      seconds);
  // XSync makes errors from the walk arrive before the previous handler returns.
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return found;
}

unsigned long AwaitWindowNamed(const char* display, const std::string& name, int seconds) {
  return AwaitWindow(display, seconds, [&name](Display* d, Window w) {
    std::string title = Property(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False));
    // Falls back to WM_NAME of any type; Property keeps only 8-bit data.
    if (title.empty()) title = Property(d, w, XA_WM_NAME, AnyPropertyType);
    return title == name;
  });
}

unsigned long AwaitWindowOfProcess(const char* display, pid_t pid, int seconds) {
  const std::string wanted = std::to_string(pid);
  return AwaitWindow(display, seconds, [&wanted](Display* d, Window w) {
    return Property(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL) == wanted;
  });
}

bool AwaitInputFocus(const char* display, unsigned long window, int seconds) {
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return false;
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  bool inside = WaitUntil(
      [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        // Up from the focus to the root: the window or one of its children.
        for (int depth = 0; depth < 64 && focus > PointerRoot; depth++) {
          if (focus == Window(window)) return true;
          Window root = 0, parent = 0, *children = nullptr;
          unsigned count = 0;
          // The focused window vanished between two requests.
          if (XQueryTree(d, focus, &root, &parent, &children, &count) == 0) return false;
          if (children != nullptr) XFree(children);
          focus = parent;
        }
        return false;
      },
      seconds);
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return inside;
}

unsigned long ServerTime(const char* display) {
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return 0;
  // A property change on a window of its own comes back stamped with the
  // server's time.
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  // A 1x1 InputOnly window that is never mapped, used only to receive its own PropertyNotify.
  Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                           CWEventMask, &attributes);
  Atom stamp = XInternAtom(d, "ZV_TEST_STAMP", False);
  XChangeProperty(d, w, stamp, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>("t"), 1);
  XEvent e{};
  // Blocks until the event arrives; XWindowEvent flushes the change first.
  XWindowEvent(d, w, PropertyChangeMask, &e);
  unsigned long time = e.xproperty.time;
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return time;
}

// The pixels of the window's part on the screen as the server holds them ("" when it cannot read them).
static std::string WindowPixels(Display* d, Window w) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable || a.width <= 0 || a.height <= 0) return "";
  // Only the part on the screen can be read (a large dialog may reach past it).
  int rx = 0, ry = 0;
  Window child = 0;
  // Root coordinates of the window's corner, negative when it lies past the left or top edge.
  XTranslateCoordinates(d, w, a.root, 0, 0, &rx, &ry, &child);
  const int x0 = std::max(0, -rx), y0 = std::max(0, -ry);
  // For rx = -100, width 300 and an 800-pixel screen, columns 100 to 299 are read. For rx = 700,
  // columns 0 to 99 are read.
  const int x1 = std::min(a.width, WidthOfScreen(a.screen) - rx), y1 = std::min(a.height, HeightOfScreen(a.screen) - ry);
  if (x1 <= x0 || y1 <= y0) return "";
  XImage* image = XGetImage(d, w, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
  if (image == nullptr) return "";
  std::string pixels;
  for (int y = 0; y < image->height; y++)
    for (int x = 0; x < image->width; x++) {
      unsigned long p = XGetPixel(image, x, y);
      // Appends each pixel's raw bytes; they are only compared with each other.
      pixels.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
  XDestroyImage(image);
  return pixels;
}

bool AwaitWindowDrawn(const char* display, unsigned long window, int seconds) {
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return false;
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  // The toolkit draws a whole frame at once: a window of more than one
  // colour, in two looks in a row, holds what it drew.
  int seen = 0;
  bool drawn = WaitUntil(
      [&] {
        std::string now = WindowPixels(d, Window(window));
        bool varied = false;
        // Compares every pixel with the first; an empty or one-pixel image never counts as varied.
        for (size_t i = sizeof(unsigned long); i + sizeof(unsigned long) <= now.size() && !varied;
             i += sizeof(unsigned long))
          varied = now.compare(i, sizeof(unsigned long), now, 0, sizeof(unsigned long)) != 0;
        // A uniform or unreadable look resets the count, so two successive polls must both be
        // varied.
        seen = varied ? seen + 1 : 0;
        return seen >= 2;
      },
      seconds);
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return drawn;
}

bool WindowViewable(const char* display, unsigned long window) {
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return false;
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  XWindowAttributes a{};
  // A window that is gone makes XGetWindowAttributes fail, which counts as not viewable.
  bool viewable = XGetWindowAttributes(d, Window(window), &a) != 0 && a.map_state == IsViewable;
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return viewable;
}

std::string PointerMoveWords(const char* display, int x, int y) {
  Display* d = XOpenDisplay(display);
  bool there = false;
  if (d != nullptr) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // When the display cannot be opened, the move words are returned anyway.
    there = XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask) != 0 && rx == x &&
            ry == y;
    XCloseDisplay(d);
  }
  if (there) return "";
  // The trailing space lets more words follow.
  return "mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " ";
}

bool WindowPlace(const char* display, unsigned long window, int* x, int* y) {
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return false;
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  Window child = None;
  bool found = XTranslateCoordinates(d, Window(window), DefaultRootWindow(d), 0, 0, x, y, &child) != 0;
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return found;
}

WindowManager::WindowManager(const char* display, const std::string& folder, const std::string& config) {
  std::string file = folder + "/openbox-rc.xml";
  // config is inserted verbatim into openbox_config. If the file cannot be written, openbox is
  // started with the path anyway.
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fprintf(f, "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">%s</openbox_config>\n",
                 config.c_str());
    std::fclose(f);
  }
  pid_ = SpawnWithOutput({"openbox", "--config-file", file},
                         {std::string("DISPLAY=") + display, "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
  ready_ = pid_ > 0 && WaitUntil([&] {
             Display* d = XOpenDisplay(display);
             if (d == nullptr) return false;
             XErrorHandler previous = XSetErrorHandler(IgnoreXError);
             Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
             std::string manager = Property(d, DefaultRootWindow(d), check, XA_WINDOW);
             // The root's check property names a window whose own check property must name itself;
             // the ids are compared as decimal strings.
             bool named = !manager.empty() && Property(d, Window(std::stoul(manager)), check, XA_WINDOW) == manager;
             XSync(d, False);
             XSetErrorHandler(previous);
             XCloseDisplay(d);
             return named;
           });
}

WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // WaitForEnd kills openbox if it is still running after 60 s.
  if (WaitForEnd(pid_) < 0) std::fprintf(stderr, "openbox did not end on SIGTERM\n");
}

TopLevelWatch::TopLevelWatch(const char* display) {
  // A server whose last client has just gone resets, and refuses
  // connections meanwhile.
  if (!WaitUntil([&] { return (display_ = XOpenDisplay(display)) != nullptr; })) return;
  // SubstructureNotify on the root reports the mapping of its children. XSync makes the selection
  // take effect before the constructor returns, so no later map is missed.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

TopLevelWatch::~TopLevelWatch() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::vector<unsigned long> TopLevelWatch::Mapped() {
  if (display_ == nullptr) return mapped_;
  // The round trip queues every event from before this call, and the loop then drains them without
  // blocking.
  XSync(display_, False);
  const Window root = DefaultRootWindow(display_);
  while (XPending(display_) > 0) {
    XEvent e{};
    XNextEvent(display_, &e);
    // Records only maps reported on the root, that is, of its children, appending to what earlier
    // calls found.
    if (e.type == MapNotify && e.xmap.event == root) mapped_.push_back(e.xmap.window);
  }
  return mapped_;
}

void AddPlayerOnDisplay(std::vector<std::string>* env, const char* display) {
  env->insert(env->end(), {"SDL_VIDEODRIVER=x11", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                           std::string("DISPLAY=") + display});
}

int EndWithBreak(pid_t* pid) {
  int status = -1;
  if (*pid > 0) {
    kill(*pid, SIGINT);
    // Allows 120 s, after which WaitForEnd kills the player.
    status = WaitForEnd(*pid, 120);
    *pid = -1;
  }
  return status;
}

unsigned long StartReadyPlayer(const char* display, const std::string& program, const std::string& applet,
                               const std::string& title, const std::vector<std::string>& options,
                               std::vector<std::string> env, const std::string& outPath, pid_t* pid) {
  // env is taken by value, so the caller's vector is unchanged.
  AddPlayerOnDisplay(&env, display);
  std::vector<std::string> words{program, applet};
  words.insert(words.end(), options.begin(), options.end());
  *pid = SpawnWithOutput(words, env, outPath);
  unsigned long id = *pid > 0 ? AwaitWindowNamed(display, title) : 0;
  if (id == 0) return 0;
  bool ready = WaitUntil([&] {
    std::ifstream in(outPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Rereads the whole output file on each poll; "ready\n" may appear anywhere in it.
    return text.find("ready\n") != std::string::npos;
  });
  // When "ready" never comes, the player keeps running and *pid still names it, so the caller must
  // end it.
  return ready ? id : 0;
}
