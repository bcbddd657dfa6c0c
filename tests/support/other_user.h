// Acting as another user in a test: a child process that drops from root to nobody (POSIX only).
#pragma once

#ifndef _WIN32

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace fake {

struct OtherUser {
  unsigned uid = 0;
  unsigned gid = 0;
};

// Why a test of another user's files is skipped where Nobody() has none.
inline constexpr const char* kNoOtherUser = "needs root, to make files of another user and act as nobody";

// The user nobody, when the test runs as root (who alone can make a file
// another user's and then act as that user) and the system has one.
inline std::optional<OtherUser> Nobody() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr) return std::nullopt;
  return OtherUser{entry->pw_uid, entry->pw_gid};
}

// Runs `work` in a child process that is `user` alone (no root, no
// supplementary groups): its answer (0 to 254), or -1 when the child could
// not become the user or did not end by itself.
inline int RunAs(const OtherUser& user, const std::function<int()>& work) {
  constexpr int kCouldNotDrop = 255;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0) {
      ::_exit(kCouldNotDrop);
    }
    ::_exit(work());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == kCouldNotDrop ? -1 : WEXITSTATUS(status);
}

}  // namespace fake

#endif
