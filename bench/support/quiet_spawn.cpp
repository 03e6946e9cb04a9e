/*
 * Starts a program through posix_spawn with exactly the environment given and its standard input,
 * output and error opened on /dev/null, so the child neither reads the terminal nor writes to it.
 */
#include "bench/support/quiet_spawn.h"

#include <fcntl.h>
#include <spawn.h>

pid_t QuietSpawn(const std::vector<std::string>& words, const std::vector<std::string>& env, const std::string& cwd) {
  // posix_spawn takes non-const char* arrays, so the strings are copied into w and e, which
  // outlive the call and keep every argv and envp pointer valid.
  std::vector<std::string> w(words), e(env);
  std::vector<char*> argv, envp;
  for (std::string& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawn_file_actions_addchdir_np is a non-standard extension; the child changes folder
  // only when cwd is not empty.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Any nonzero rc gives -1, since pid is not to be used when the spawn failed.
  return rc == 0 ? pid : -1;
}
