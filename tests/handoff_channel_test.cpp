// Handing a game over to the running copy: the one message the channel
// takes, the socket beside the lock (owner only, never waiting, a short
// stand-in for a path too long for a socket), another process on the
// sending end, and the path a second copy's command line hands over.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/paths.h"
#include "platform/handoff.h"
#include "shell/main_loop.h"
#include "test_support.h"

namespace hop::test {
namespace {

TEST(HandoffMessage, OneAbsolutePathIsTaken) {
  EXPECT_EQ(HandoffPathOf("/games/sample.agm"), "/games/sample.agm");
  EXPECT_EQ(HandoffPathOf("/ゲーム/a game with blanks.agm"), "/ゲーム/a game with blanks.agm");
  const std::string longest = "/" + std::string(HandoffMessageLimit - 1, 'a');
  EXPECT_EQ(HandoffPathOf(longest), longest);
}

TEST(HandoffMessage, AnythingElseIsIgnored) {
  const std::string tooLong = "/" + std::string(HandoffMessageLimit, 'a');
  const std::vector<std::string> ignored = {
      "",
      tooLong,
      std::string("/games/a\0b.agm", 14),  // NUL
      "/games/a.agm\n",
      "/games/a.agm\n/games/b.agm",  // two paths
      "/games/a.agm\r",
      "games/sample.agm",  // relative: not from the running copy's folder
      "sample.agm",
      "hello there",
      "/develop/",  // a folder
      "/",
      "/games/\xff.agm",          // not UTF-8
      "/games/\xc0\xaf.agm",      // an overlong '/'
      "/games/\xed\xa0\x80.agm",  // a surrogate
      "/games/\xe3\x82",          // cut short
  };
  for (const std::string& m : ignored) {
    EXPECT_EQ(HandoffPathOf(m), "") << "message of " << m.size() << " bytes: " << m;
  }
}

// A lock file in a fresh folder, and the listener a running copy opens beside it.
struct Running {
  TempDir Dir;
  std::string Lock = (Dir.Path() / "hopscape.lock").string();
};

// Takes what arrived, looking again a few times: a client process may still
// be on its way. Each look returns at once.
std::vector<std::string> TakeSoon(HandoffListener& l, size_t want) {
  std::vector<std::string> got;
  for (int i = 0; i < 200 && got.size() < want; ++i) {
    for (std::string& p : l.Take()) got.push_back(p);
    if (got.size() < want) ::usleep(10000);
  }
  return got;
}

// Sends raw bytes to a socket path, as a client that is not Hopscape might.
int Connect(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.data(), path.size());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendRaw(const std::string& path, const std::string& bytes) {
  int fd = Connect(path);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(HandoffSocket, AnotherProcessHandsItsPathsToTheListenerInOrder) {
  Running r;
  HandoffListener listener(r.Lock);
  ASSERT_TRUE(listener.Listening());
  EXPECT_EQ(HandoffAddress(r.Lock), (r.Dir.Path() / "hopscape.sock").string())
      << "the socket sits beside the lock";
  EXPECT_TRUE(listener.Take().empty());
  const std::vector<std::string> games = {"/games/one.agm", "/games/ゲーム two.agm"};
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool all = true;
    for (const std::string& g : games) all = HandOver(r.Lock, g) && all;
    ::_exit(all ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sender was refused";
  EXPECT_EQ(TakeSoon(listener, 2), games);
  EXPECT_TRUE(listener.Take().empty()) << "each path once";
}

TEST(HandoffSocket, NoListenerNoHandOverAndTheListenerCleansUp) {
  Running r;
  EXPECT_FALSE(HandOver(r.Lock, "/games/one.agm"));
  const std::string socket = HandoffAddress(r.Lock);
  {
    HandoffListener listener(r.Lock);
    ASSERT_TRUE(listener.Listening());
    EXPECT_FALSE(HandOver(r.Lock, "games/relative.agm")) << "a path no listener takes";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
  EXPECT_FALSE(HandOver(r.Lock, "/games/one.agm"));

  // A socket a copy that was killed left behind is taken over.
  int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, socket.data(), socket.size());
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(stale);
  HandoffListener listener(r.Lock);
  ASSERT_TRUE(listener.Listening());
  ASSERT_TRUE(HandOver(r.Lock, "/games/two.agm"));
  EXPECT_EQ(TakeSoon(listener, 1), std::vector<std::string>{"/games/two.agm"});
}

TEST(HandoffSocket, OnlyTheOwnerMayConnect) {
  Running r;
  HandoffListener listener(r.Lock);
  ASSERT_TRUE(listener.Listening());
  struct stat st {};
  ASSERT_EQ(::lstat(HandoffAddress(r.Lock).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
  // Another user (nobody) cannot connect, even with the folder open to all.
  std::filesystem::permissions(r.Dir.Path(), std::filesystem::perms::all);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(HandOver(r.Lock, "/games/theirs.agm") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "another user's hand-over went through";
  ::usleep(50000);
  EXPECT_TRUE(listener.Take().empty());
}

TEST(HandoffSocket, MalformedOrUnfinishedMessagesAreIgnoredWithoutWaiting) {
  Running r;
  HandoffListener listener(r.Lock);
  ASSERT_TRUE(listener.Listening());
  const std::string socket = HandoffAddress(r.Lock);
  SendRaw(socket, "games/relative.agm");
  SendRaw(socket, "/games/a.agm\n/games/b.agm");
  SendRaw(socket, "/" + std::string(3 * HandoffMessageLimit, 'a'));
  SendRaw(socket, "");
  // A client that connects and says nothing more is not waited for.
  int silent = Connect(socket);
  ASSERT_GE(silent, 0);
  ASSERT_EQ(::send(silent, "/games/half", 11, MSG_NOSIGNAL), 11);
  ::usleep(50000);
  EXPECT_TRUE(listener.Take().empty());
  SendRaw(socket, "/games/good.agm");
  EXPECT_EQ(TakeSoon(listener, 1), std::vector<std::string>{"/games/good.agm"});
  ::close(silent);
}

// A lock in a folder too deep for a socket's path beside it.
std::string DeepLock(const TempDir& dir) {
  std::filesystem::path deep = dir.Path();
  while (deep.string().size() < 140) deep /= "a-folder-with-a-long-name";
  std::filesystem::create_directories(deep);
  return (deep / "hopscape.lock").string();
}

TEST(HandoffSocket, AFolderTooLongForASocketUsesAPrivateOneInTmp) {
  ::unsetenv("XDG_RUNTIME_DIR");
  TempDir dir;
  const std::string lock = DeepLock(dir);
  const std::string socket = HandoffAddress(lock);
  const std::string folder = "/tmp/hopscape-" + std::to_string(::geteuid());
  EXPECT_EQ(socket.rfind(folder + "/", 0), 0u) << socket;
  EXPECT_LT(socket.size(), sizeof(sockaddr_un{}.sun_path));
  EXPECT_NE(HandoffAddress(lock + "2"), socket) << "named after the lock";
  HandoffListener listener(lock);
  ASSERT_TRUE(listener.Listening());
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  ASSERT_TRUE(HandOver(lock, "/games/deep.agm"));
  EXPECT_EQ(TakeSoon(listener, 1), std::vector<std::string>{"/games/deep.agm"});
}

TEST(HandoffSocket, TheUsersOwnRuntimeFolderComesBeforeTmp) {
  TempDir dir, runtime;
  const std::string lock = DeepLock(dir);
  ::setenv("XDG_RUNTIME_DIR", runtime.Str().c_str(), 1);
  std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all);
  const std::string socket = HandoffAddress(lock);
  EXPECT_EQ(socket.rfind(runtime.Str() + "/hopscape-", 0), 0u) << socket;
  {
    HandoffListener listener(lock);
    ASSERT_TRUE(listener.Listening());
    ASSERT_TRUE(HandOver(lock, "/games/runtime.agm"));
    EXPECT_EQ(TakeSoon(listener, 1), std::vector<std::string>{"/games/runtime.agm"});
  }
  // Open to others, it is no runtime folder by the base-directory rules.
  std::filesystem::permissions(runtime.Path(), std::filesystem::perms::all);
  EXPECT_EQ(HandoffAddress(lock).rfind("/tmp/hopscape-", 0), 0u);
  ::unsetenv("XDG_RUNTIME_DIR");
}

// Another user made /tmp/hopscape-<uid> first: the copy of that uid says so
// and hands nothing over, and a second copy learns why.
TEST(HandoffSocket, AFolderInTmpThatAnotherUserMadeIsSaidAndNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user's process needs root to start";
  // A user of the test's own: a uid no account has.
  uid_t uid = 54321;
  while (::getpwuid(uid)) ++uid;
  const std::string folder = "/tmp/hopscape-" + std::to_string(uid);
  TempDir dir, elsewhere;
  const std::string lock = DeepLock(dir);
  struct Case {
    const char* Name;
    bool Link;
  } cases[] = {{"a folder of another user", false}, {"a link to another user's folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(folder);
    if (c.Link) {
      std::filesystem::create_directory_symlink(elsewhere.Path(), folder);
    } else {
      ASSERT_TRUE(std::filesystem::create_directory(folder));
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::unsetenv("XDG_RUNTIME_DIR");
      if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(100);
      HandoffListener listener(lock);
      int wrong = 0;
      if (listener.Listening()) wrong |= 1;
      if (listener.Problem().find(folder) == std::string::npos) wrong |= 2;
      if (HandoffProblem(lock) != folder) wrong |= 4;
      if (HandOver(lock, "/games/theirs.agm")) wrong |= 8;
      ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: listening, 2: not said, 4: no reason for a second "
                                         "copy, 8: handed over";
  }
  std::filesystem::remove_all(folder);
  // The user's own folder there is used as before.
  EXPECT_EQ(HandoffProblem(lock), "");
}

TEST(HandedOverGame, TheCommandLinesGameFromTheCurrentFolder) {
  const std::string here = GenericTextOf(std::filesystem::current_path());
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(HandedOverGame(""), "");
  EXPECT_EQ(HandedOverGame("/develop"), "");
  EXPECT_EQ(HandedOverGame("\""), "") << "a lone quote names no file";
  EXPECT_EQ(HandedOverGame("/games/sample.agm"), "/games/sample.agm");
  EXPECT_EQ(HandedOverGame("\"/my games/sample.agm\""), "/my games/sample.agm");
  EXPECT_EQ(HandedOverGame("games/sample.agm"), here + "/games/sample.agm");
  EXPECT_EQ(HandedOverGame("sample game.agm"), here + "/sample game.agm");
}

}  // namespace
}  // namespace hop::test
