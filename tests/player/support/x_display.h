// A real X server for the tests that drive the player's window: Xvfb on a
// display of the test's own, started and stopped by the test, and the
// programs run on it. Everything here waits for the event it needs (the
// server answering, a window mapped) with generous deadlines, so that a
// slow, busy machine only takes longer.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Xvfb, stopped when the object goes; extra arguments go to Xvfb. It never
// resets (-noreset): a server resets when its last client goes, and
// refuses connections meanwhile, which the next client (the check that it
// answers is one, the player or a watch the next) would meet; what clients
// set up, such as the root's colour, stays too.
class XvfbServer {
 public:
  // On a display number the server picks itself among the free ones
  // (-displayfd), so that runs side by side never meet. Its screen is
  // 800 x 600 at depth 24 unless the extra arguments give "-screen".
  XvfbServer() : XvfbServer(std::vector<std::string>{}) {}
  explicit XvfbServer(const std::vector<std::string>& extra);
  // On the display named (":91").
  explicit XvfbServer(const char* display, const std::vector<std::string>& extra = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  // True once it answers (it is given a minute).
  bool ready() const { return ready_; }
  // The display's name (":N").
  const char* display() const { return name_.c_str(); }
  // Ends the server at once, as a crash would, and waits for its end.
  void Kill();
  // Stops the server (SIGSTOP) and returns once it has stopped: it still
  // takes connections, as the kernel queues them, but answers nothing until
  // Continue. The destructor continues a stopped server before it ends it.
  void Stop();
  void Continue();
  // For a failure's message: the server's process state from /proc ("T"
  // when stopped) and the sockets listening on its display's names, each
  // as "name (bound N times)".
  std::string Describe() const;

 private:
  std::string name_;
  pid_t pid_ = -1;
  bool ready_ = false;
  bool stopped_ = false;
};

// Starts words (found on PATH) with the extra environment entries, standard
// input from /dev/null and standard output into outPath; -1 when it cannot.
pid_t SpawnWithOutput(const std::vector<std::string>& words, const std::vector<std::string>& env,
                      const std::string& outPath = "/dev/null");
// Runs a shell command line on the display and returns its standard output.
std::string RunOnDisplay(const char* display, const std::string& command);
// Waits up to a minute (or seconds) for the process; -1 (after killing it) when
// it did not end.
int WaitForEnd(pid_t pid, int seconds = 60);

// Polls ready every 20 ms until it is true or the seconds have passed;
// whether it became true.
bool WaitUntil(const std::function<bool()>& ready, int seconds = 60);

// The first viewable window on the display whose _NET_WM_NAME (else
// WM_NAME) is exactly name, found by walking the window tree; 0 when none
// appeared within the seconds. Toolkits encode their titles differently,
// and this reads what they all set.
unsigned long AwaitWindowNamed(const char* display, const std::string& name, int seconds = 60);
// The first viewable window whose _NET_WM_PID is pid; 0 when none appeared.
unsigned long AwaitWindowOfProcess(const char* display, pid_t pid, int seconds = 60);
// Waits until the keyboard focus is on the window or inside it; whether it
// came within the seconds.
bool AwaitInputFocus(const char* display, unsigned long window, int seconds = 60);
// Waits until the window shows what its toolkit drew: more than one colour,
// in two looks in a row; whether that came within the seconds.
bool AwaitWindowDrawn(const char* display, unsigned long window, int seconds = 60);
// The X server's time (milliseconds, as its events are stamped) at the
// moment it handles this request; 0 when the display cannot be opened.
unsigned long ServerTime(const char* display);
// The _NET_WM_PID of the window on the open connection; 0 when it has none.
unsigned long WindowPidOf(struct _XDisplay* d, unsigned long window);
// The child of the root that holds the window (a window manager's frame, or
// the window itself when it is one); 0 when the window is gone.
unsigned long TopLevelWindowOf(struct _XDisplay* d, unsigned long window);
// Whether the window is viewable (mapped, and its parents too).
bool WindowViewable(const char* display, unsigned long window);

// The xdotool words that move the pointer to x, y of the screen and wait
// until it is there: "mousemove --sync x y ", or none when it is there
// already (xdotool would wait for a move that never comes, 15 s, before it
// gives up).
std::string PointerMoveWords(const char* display, int x, int y);

// Where the window's top left corner lies on the screen (root coordinates);
// false when the window is gone.
bool WindowPlace(const char* display, unsigned long window, int* x, int* y);

// A window manager on the display: openbox with a configuration of its own
// in folder (config inside it: empty, openbox's defaults, with no mouse
// bindings at all), ended with the object; ready() once it manages the
// screen (its check window names itself).
class WindowManager {
 public:
  WindowManager(const char* display, const std::string& folder, const std::string& config = "");
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Watches the display's top-level windows from its making on: those mapped
// since then, as the server reports them, in their order.
class TopLevelWatch {
 public:
  explicit TopLevelWatch(const char* display);
  ~TopLevelWatch();
  TopLevelWatch(const TopLevelWatch&) = delete;
  TopLevelWatch& operator=(const TopLevelWatch&) = delete;
  bool ready() const { return display_ != nullptr; }
  // Reads what the server has sent so far; each map since the start names
  // its window (a window mapped twice is there twice).
  std::vector<unsigned long> Mapped();

 private:
  struct _XDisplay* display_ = nullptr;
  std::vector<unsigned long> mapped_;
};

// The player on the display: the entries that put it there with SDL's X11
// driver and no session bus (the test's X server has none, and libdbus would
// try to start one through it and keep its allocation until exit), added to
// env.
void AddPlayerOnDisplay(std::vector<std::string>* env, const char* display);
// Ends a player with the break (SIGINT) and waits for it; its wait status, or
// -1 when *pid names none. *pid becomes -1.
int EndWithBreak(pid_t* pid);
// Starts the player program on the display with the applet and its options
// (env as AddPlayerOnDisplay makes it, plus the given entries), its standard
// output into outPath, then waits for its window titled title and for
// "ready\n" in its output. The window, or 0 when either never came; *pid is
// the player's (-1 when it could not start).
unsigned long StartReadyPlayer(const char* display, const std::string& program, const std::string& applet,
                               const std::string& title, const std::vector<std::string>& options,
                               std::vector<std::string> env, const std::string& outPath, pid_t* pid);
