/*
 * Runs the desktop program from start-up to shutdown. StartUp claims the single instance, loads
 * comforts, sounds, a command-line game and the settings, and then Main repeats StepPass, Present
 * and PaceFrame. StepPass pumps events, marks the frame's start, runs the comfort pass and, unless
 * that froze the game, the mode's step, then the library pass. Closing takes two calls of
 * FormUnload: the first only switches the mode to Quitting, and the next pass sees that and runs
 * Shutdown, whose own FormUnload writes the settings. PacedWait stretches each frame's wait when
 * the game speed is below full.
 */
#include "shell/main_loop.h"

#include <exception>

#include "game/loader.h"
#include "platform/files.h"
#include "play/player.h"
#include "screens/screens.h"
#include "services/draw.h"
#include "services/layout.h"
#include "services/messages.h"
#include "services/sound.h"
#include "shell/comfort.h"
#include "shell/library.h"
#include "shell/settings.h"

namespace hop {

namespace {

// Start-up goes on past every failing statement.
template <typename F>
void Try(F&& statement) {
  // Only std::exception is swallowed; anything else still propagates out of start-up.
  try {
    statement();
  } catch (const std::exception&) {
  }
}

void LoadAtStartUp(Program& p, const std::string& path) {
  Try([&] { p.Sys.ShowWindow(); });
  Try([&] { LoadGame(p, path); });
  // Set whether or not the load succeeded, so the loop always begins on the title step.
  p.Shell.Mode = GameMode::Title;
  p.Shell.FrameCount = 100;
}

}  // namespace

bool StartUp(Program& p, const RunOptions& options) {
  ShellState& s = p.Shell;
  PrepareLockFolder(p);
  // Another copy holds the lock: the window closes and Main returns AnotherCopyRunning without
  // running Shutdown.
  if (!p.Sys.ClaimSingleInstance(LockFile(p))) {
    Try([&] { p.Sys.CloseWindow(); });
    s.WindowOpen = false;
    return false;
  }
  // Before anything shows the window, so it opens as it was left.
  Try([&] { LoadComforts(p); });
  Try([&] { s.Random.Seed(options.SeedGiven ? options.Seed : p.Sys.TimeOfDaySeed()); });
  IgnoreFileSizeSignal();
  s.Mode = GameMode::Title;
  p.Gfx.Palette = DefaultPalette;
  InitBackdropStrip(p.Gfx);
  Try([&] { OpenSound(p, SystemSoundFolder(p) + "/select.wav", SoundName::SystemMenuSelect); });
  Try([&] { OpenSound(p, SystemSoundFolder(p) + "/ok.wav", SoundName::SystemMenuAccept); });
  p.Gfx.FillColour = p.Gfx.Palette[CursorColour];
  p.KeyGate.fill(10);
  s.FrameCount = 0;
  s.GameLoaded = 0;
  p.Config = Settings{};  // both switches on, default keys; the default game is only read

  const std::string& cmd = options.CommandLine;
  if (cmd == "/develop") {
    Try([&] {
      p.Sys.MessageBox(MessageIcon::Information, "Hopscape",
                       Translate(p, "開発者向けモードで起動しています。"));
    });
  } else if (!cmd.empty()) {
    // When the settings name a default game, it is loaded after this one at 761 and is the one
    // left loaded.
    LoadAtStartUp(p, cmd);
  }

  bool opened = false;
  // Settings are read only after the command-line game has loaded; the Config reset at 745 is what
  // that load sees.
  Try([&] { opened = ReadSettings(p); });
  Try([&] { p.Sys.SetGameKeys(BoundKeyCodes(p.Config)); });
  if (opened && !p.Config.DefaultGame.empty()) {
    LoadAtStartUp(p, SettingsFolder(p) + "/" + p.Config.DefaultGame);
  }
  Try([&] { p.Sys.ShowWindow(); });
  return true;
}

// Empty for no game, for the developer switch, or for a line that GameFilePath rejects by
// throwing.
std::string HandedOverGame(const std::string& commandLine) {
  if (commandLine.empty() || commandLine == "/develop") return {};
  try {
    return GameFilePath(commandLine);
  } catch (const std::exception&) {
    return {};
  }
}

void RunFrameStep(Program& p) {
  // A step that fails is cut short for this frame; the loop goes on.
  try {
    switch (p.Shell.Mode) {
      case GameMode::Title:
        TitleStep(p);
        break;
      case GameMode::Options:
        OptionsStep(p);
        break;
      case GameMode::Playing:
        PlayStep(p);
        break;
      case GameMode::ClearTriggered:
      case GameMode::TimeUpTriggered:
      case GameMode::MissTriggered:
      case GameMode::ClearShown:
      case GameMode::TimeUpShown:
      case GameMode::MissShown:
        EndStep(p);
        break;
      case GameMode::Paused:
        PauseStep(p);
        break;
      case GameMode::Quitting:
        break;  // the loop runs the shutdown instead
      default:
        break;  // any other value runs no step
    }
  } catch (const std::exception& e) {
    // The count and message are kept for inspection; the frame counter still advances afterwards.
    p.Shell.StepFailures++;
    p.Shell.LastStepFailure = e.what();
  }
}

void HandleCloseRequests(Program& p, int requests) {
  // Stops once the window has closed. While the mode is not yet Quitting, FormUnload cancels the
  // close and only changes the mode.
  for (int i = 0; i < requests && p.Shell.WindowOpen; ++i) {
    int16_t cancel = 0;
    FormUnload(p, cancel);
    if (cancel == 0) {
      p.Sys.CloseWindow();
      p.Shell.WindowOpen = false;
    }
  }
}

// For example, a wait of 16 at speed 30 gives 53 (carry 10), then 53 (carry 20), then 54 (carry
// 0): 160 over three frames, just as 48 * 100 / 30.
uint32_t PacedWait(ShellState& s, uint32_t wait, int speedPercent) {
  if (speedPercent <= 0 || speedPercent >= 100) {
    s.FrameWaitCarry = 0;
    return wait;
  }
  // wait / (speed / 100), with the remainder carried to the next frame
  // rather than rounded away every frame.
  const uint64_t scaled = uint64_t{wait} * 100 + s.FrameWaitCarry;
  const auto speed = static_cast<uint64_t>(speedPercent);
  s.FrameWaitCarry = static_cast<uint32_t>(scaled % speed);
  return static_cast<uint32_t>(scaled / speed);
}

void PaceFrame(Program& p) {
  const uint32_t wait = PacedWait(p.Shell, p.Shell.FrameWait, p.Comfort.Choices.SpeedPercent);
  // A wait set in FrameWait lasts for one frame only; later frames go back to FrameMillis.
  p.Shell.FrameWait = FrameMillis;
  for (;;) {
    HandleCloseRequests(p, p.Sys.PumpEvents());
    // Unsigned subtraction: elapsed time modulo 2^32, so a clock wrap ends the wait too.
    uint32_t elapsed = p.Sys.Ticks() - p.Shell.FrameStart;
    if (elapsed >= wait) break;
    // The loop pumps events again after each idle, so close requests are still handled during a
    // long wait.
    p.Sys.Idle(wait - elapsed);
  }
}

void FormUnload(Program& p, int16_t& cancel) {
  if (p.Shell.Mode != GameMode::Quitting) {
    p.Shell.Mode = GameMode::Quitting;
    cancel = 1;
    return;
  }
  // Reached only once the mode is already Quitting, so the settings are written exactly when the
  // close goes ahead.
  Try([&] { WriteSettings(p); });
}

void Shutdown(Program& p) {
  Try([&] { CloseAllSounds(p); });
  if (p.Shell.WindowOpen) {
    int16_t cancel = 0;
    FormUnload(p, cancel);
    Try([&] { p.Sys.CloseWindow(); });
    p.Shell.WindowOpen = false;
  }
}

bool StepPass(Program& p) {
  HandleCloseRequests(p, p.Sys.PumpEvents());
  p.Shell.FrameStart = p.Sys.Ticks();
  // Main then runs Shutdown; no step or library pass runs on this pass.
  if (p.Shell.Mode == GameMode::Quitting) return false;
  // While the settings screen is open the game stands still.
  bool frozen = false;
  Try([&] { frozen = ComfortPass(p); });
  if (!frozen) {
    RunFrameStep(p);
    // Incremented through uint32_t so that passing the int32 maximum wraps instead of overflowing
    // a signed value.
    p.Shell.FrameCount = static_cast<int32_t>(static_cast<uint32_t>(p.Shell.FrameCount) + 1u);
  }
  Try([&] { LibraryPass(p, !frozen); });
  return true;
}

RunEnd Main(Program& p, const RunOptions& options) {
  if (!StartUp(p, options)) return RunEnd::AnotherCopyRunning;
  for (int64_t pass = 1;; ++pass) {
    // A negative MaxPasses means the run has no pass limit.
    if (options.MaxPasses >= 0 && pass > options.MaxPasses) return RunEnd::PassLimit;
    if (options.Observer) options.Observer->BeforePass(p, pass);
    if (!StepPass(p)) {
      Shutdown(p);
      return RunEnd::ShutDown;
    }
    p.Sys.Present(p.Gfx.ScreenBuffer);
    PaceFrame(p);
    if (options.Observer) {
      options.Observer->AfterPass(p, pass);
      if (options.Observer->StopRequested()) return RunEnd::Stopped;
    }
  }
}

}  // namespace hop
