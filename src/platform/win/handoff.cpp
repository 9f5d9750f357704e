// The hand-over channel on Windows: a named pipe for local clients only,
// with the default access of the user who made it (the user, the system and
// administrators may write to it). One client at a time sends one message
// and closes; the listener's reads and waits for clients are overlapped and
// only looked at, never waited for.
#include "platform/handoff.h"

#include <windows.h>

#include <chrono>
#include <cstdint>

#include "core/fnv.h"
#include "core/hex.h"
#include "platform/win/utf.h"

namespace hop {

namespace {

using Clock = std::chrono::steady_clock;

// A client that has not sent its message by then is let go.
constexpr auto PendingLimit = std::chrono::seconds(2);

std::string UserName() {
  wchar_t name[257];
  DWORD size = 257;
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return Utf8FromWide(std::wstring(name, size - 1));
}

}  // namespace

std::string HandoffAddress(const std::string& lockPath) {
  // One pipe namespace serves the whole machine, and file names ignore
  // case: the user's name keeps two users of one program folder apart, and
  // the lock path counts in one case.
  std::string key = UserName() + "\n";
  for (char c : lockPath) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return "\\\\.\\pipe\\hopscape-" + HexOfNumber(Fnv1a64(key), 16);
}

struct HandoffListener::Channel {
  enum class Step { Idle, Connecting, Reading };
  HANDLE Pipe = INVALID_HANDLE_VALUE;
  HANDLE Done = nullptr;  // signalled when the overlapped call finishes
  OVERLAPPED Io{};
  Step Now = Step::Idle;
  Clock::time_point Since;
  char Buffer[HandoffMessageLimit + 1];

  ~Channel() {
    if (Now != Step::Idle) Cancel();
    if (Pipe != INVALID_HANDLE_VALUE) CloseHandle(Pipe);
    if (Done) CloseHandle(Done);
  }

  void Cancel() {
    DWORD n = 0;
    CancelIoEx(Pipe, &Io);
    GetOverlappedResult(Pipe, &Io, &n, TRUE);  // the cancelled call ends at once
    Now = Step::Idle;
  }

  void Begin() {
    Io = OVERLAPPED{};
    Io.hEvent = Done;
    ResetEvent(Done);
    if (ConnectNamedPipe(Pipe, &Io)) {
      BeginRead();
      return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      Now = Step::Connecting;
    } else if (error == ERROR_PIPE_CONNECTED) {
      BeginRead();
    } else {
      DisconnectNamedPipe(Pipe);
      Now = Step::Idle;  // tried again at the next look
    }
  }

  void BeginRead() {
    Io = OVERLAPPED{};
    Io.hEvent = Done;
    ResetEvent(Done);
    Since = Clock::now();
    Now = Step::Reading;
    if (!ReadFile(Pipe, Buffer, sizeof Buffer, nullptr, &Io) &&
        GetLastError() != ERROR_IO_PENDING) {
      Finish();
    }
  }

  void Finish() {
    DisconnectNamedPipe(Pipe);
    Now = Step::Idle;
  }
};

HandoffListener::HandoffListener(const std::string& lockPath)
    : channel_(std::make_unique<Channel>()) {
  Channel& ch = *channel_;
  ch.Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ch.Done) return;
  // The first instance only: a pipe of that name made by anyone else is
  // not joined.
  ch.Pipe = CreateNamedPipeW(
      WideFromUtf8(HandoffAddress(lockPath)).c_str(),
      PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
      static_cast<DWORD>(sizeof ch.Buffer), 0, nullptr);
}

HandoffListener::~HandoffListener() = default;

bool HandoffListener::Listening() const { return channel_->Pipe != INVALID_HANDLE_VALUE; }

// The pipe is the user's by its name and its security: nothing of another
// user's stands in the way.
const std::string& HandoffListener::Problem() const {
  static const std::string none;
  return none;
}

std::string HandoffProblem(const std::string&) { return {}; }

std::vector<std::string> HandoffListener::Take() {
  std::vector<std::string> paths;
  Channel& ch = *channel_;
  if (ch.Pipe == INVALID_HANDLE_VALUE) return paths;
  // A few steps: a client that connected and wrote since the last look is
  // read at once.
  for (int step = 0; step < 4; ++step) {
    if (ch.Now == Channel::Step::Idle) {
      ch.Begin();
      continue;
    }
    if (WaitForSingleObject(ch.Done, 0) != WAIT_OBJECT_0) {
      if (ch.Now == Channel::Step::Reading && Clock::now() - ch.Since > PendingLimit) {
        ch.Cancel();
        ch.Finish();
      }
      break;
    }
    DWORD n = 0;
    const bool ok = GetOverlappedResult(ch.Pipe, &ch.Io, &n, FALSE);
    if (ch.Now == Channel::Step::Connecting) {
      if (ok) {
        ch.BeginRead();
      } else {
        ch.Finish();
      }
      continue;
    }
    // A whole message, or ERROR_MORE_DATA for one too long, which is dropped.
    if (ok) {
      std::string path = HandoffPathOf(std::string_view(ch.Buffer, n));
      if (!path.empty()) paths.push_back(path);
    }
    ch.Finish();
  }
  return paths;
}

bool HandOver(const std::string& lockPath, const std::string& path) {
  if (HandoffPathOf(path).empty()) return false;
  const std::wstring name = WideFromUtf8(HandoffAddress(lockPath));
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Identification only: the running copy cannot act as this process.
    pipe = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) break;
    // Another copy is handing its game over: wait for the pipe a little.
    if (!WaitNamedPipeW(name.c_str(), 2000)) break;
  }
  if (pipe == INVALID_HANDLE_VALUE) return false;
  // Windows lets the program in front pass the right to come forward on:
  // the running copy raises its window.
  ULONG server = 0;
  if (GetNamedPipeServerProcessId(pipe, &server)) AllowSetForegroundWindow(server);
  DWORD written = 0;
  const bool sent =
      WriteFile(pipe, path.data(), static_cast<DWORD>(path.size()), &written, nullptr) &&
      written == path.size();
  CloseHandle(pipe);
  return sent;
}

}  // namespace hop
