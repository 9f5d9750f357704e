// Where files live: the layout decision, the folders it hands out, and a
// program running in the installed layout.
#include "services/layout.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "game/loader.h"
#include "play/save_file.h"
#include "shell/main_loop.h"
#include "shell/settings.h"
#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

// Builds inputs for a program in /opt/hop/bin. The map is copied into the Variable lambda, so a
// missing name and an empty value both come back as an empty string. AccountHome is the fallback
// the cases expect when HOME is unset or relative.
LayoutInputs Inputs(bool systemWritable, std::map<std::string, std::string> env,
                    std::string accountHome = "/home/account") {
  LayoutInputs in;
  in.ProgramDir = "/opt/hop/bin";
  in.SystemWritable = systemWritable;
  in.Variable = [env](const char* name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  in.AccountHome = accountHome;
  return in;
}

TEST(Layout, DecisionTable) {
  // The folder strings are left empty for portable cases because those are never compared.
  struct Case {
    const char* name;
    LayoutInputs in;
    bool installed;
    const char *config, *saves, *lock;
  };
  const std::map<std::string, std::string> home = {{"HOME", "/home/u"}};
  // Taken together, the cases say this. A writable system folder means portable. An XDG variable
  // counts only when it is absolute and non-empty, and a trailing slash collapses, so "/x/data/"
  // gives "/x/data/hopscape". The lock goes straight into XDG_RUNTIME_DIR with no subfolder, and
  // otherwise into the data folder.
  const std::vector<Case> cases = {
      {"writable system folder: portable, whatever XDG says",
       Inputs(true, {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}), false, "", "", ""},
      {"no writable system folder, XDG unset", Inputs(false, home), true,
       "/home/u/.config/hopscape", "/home/u/.local/share/hopscape",
       "/home/u/.local/share/hopscape"},
      {"XDG set",
       Inputs(false, {{"HOME", "/home/u"},
                      {"XDG_CONFIG_HOME", "/x/cfg"},
                      {"XDG_DATA_HOME", "/x/data/"},
                      {"XDG_RUNTIME_DIR", "/run/user/7"}}),
       true, "/x/cfg/hopscape", "/x/data/hopscape", "/run/user/7"},
      {"XDG relative: ignored",
       Inputs(false, {{"HOME", "/home/u"},
                      {"XDG_CONFIG_HOME", "cfg"},
                      {"XDG_DATA_HOME", "./data"},
                      {"XDG_RUNTIME_DIR", "run"}}),
       true, "/home/u/.config/hopscape", "/home/u/.local/share/hopscape",
       "/home/u/.local/share/hopscape"},
      {"XDG empty: ignored",
       Inputs(false, {{"HOME", "/home/u"},
                      {"XDG_CONFIG_HOME", ""},
                      {"XDG_DATA_HOME", ""},
                      {"XDG_RUNTIME_DIR", ""}}),
       true, "/home/u/.config/hopscape", "/home/u/.local/share/hopscape",
       "/home/u/.local/share/hopscape"},
      {"HOME unset: the account's home", Inputs(false, {}), true, "/home/account/.config/hopscape",
       "/home/account/.local/share/hopscape", "/home/account/.local/share/hopscape"},
      {"HOME relative: the account's home", Inputs(false, {{"HOME", "u"}}), true,
       "/home/account/.config/hopscape", "/home/account/.local/share/hopscape",
       "/home/account/.local/share/hopscape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folders f = ChooseFolders(c.in);
    EXPECT_EQ(f.Installed, c.installed);
    // Portable results carry no folders worth checking, so only the Installed flag is compared.
    if (!c.installed) continue;
    // Read-only data beside the program's folder, wherever the tree lies.
    EXPECT_EQ(f.Data, "/opt/hop/share/hopscape/system");
    EXPECT_EQ(f.Games, "/opt/hop/share/hopscape/games/sample");
    EXPECT_EQ(f.Config, c.config);
    EXPECT_EQ(f.Saves, c.saves);
    EXPECT_EQ(f.Lock, c.lock);
  }
}

// Windows: the zip (which holds the portable marker) unpacked anywhere
// writable stays portable; under Program Files, even where the program may
// write (run as administrator), the data stays beside the program and the
// user's files go to the roaming application data folder.
TEST(Layout, WindowsDecisionTable) {
  struct Case {
    const char* name;
    bool systemWritable;
    std::map<std::string, std::string> env;
    bool installed;
    // One path is expected for settings, saves and lock alike.
    const char* user;  // settings, saves and lock
    bool marker = false;
  };
  // Only the marker together with a writable system folder stays portable. APPDATA's backslashes
  // become forward slashes, a trailing one is dropped, and Hopscape is appended. A relative
  // APPDATA falls back to USERPROFILE plus AppData/Roaming. With neither set, the user's files go
  // to ProgramDir plus /Hopscape.
  const std::vector<Case> cases = {
      {"portable marker and writable system folder: portable",
       true,
       {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}},
       false,
       "",
       true},
      {"writable system folder without the marker: APPDATA",
       true,
       {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}},
       true,
       "C:/Users/u/AppData/Roaming/Hopscape"},
      {"the marker in a folder that cannot be written: APPDATA",
       false,
       {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}},
       true,
       "C:/Users/u/AppData/Roaming/Hopscape",
       true},
      {"Program Files: APPDATA",
       false,
       {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}},
       true,
       "C:/Users/u/AppData/Roaming/Hopscape"},
      {"Japanese user name",
       false,
       {{"APPDATA", "C:\\Users\\太郎\\AppData\\Roaming\\"}},
       true,
       "C:/Users/太郎/AppData/Roaming/Hopscape"},
      {"APPDATA relative: the profile's roaming folder",
       false,
       {{"APPDATA", "Roaming"}, {"USERPROFILE", "D:\\Profiles\\u"}},
       true,
       "D:/Profiles/u/AppData/Roaming/Hopscape"},
      {"neither set: beside the program", false, {}, true, "C:/Program Files/Hopscape/Hopscape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutInputs in = Inputs(c.systemWritable, c.env);
    // Overrides the /opt/hop/bin that Inputs sets, so only the environment map comes from the
    // helper.
    in.ProgramDir = "C:/Program Files/Hopscape";
    in.Windows = true;
    in.PortableMarker = c.marker;
    const Folders f = ChooseFolders(in);
    EXPECT_EQ(f.Installed, c.installed);
    if (!c.installed) continue;
    // Unlike the Unix layout, the data is taken from ProgramDir itself, not from a share folder
    // above it.
    EXPECT_EQ(f.Data, "C:/Program Files/Hopscape/system");
    EXPECT_EQ(f.Games, "C:/Program Files/Hopscape/games/sample");
    EXPECT_EQ(f.Config, c.user);
    EXPECT_EQ(f.Saves, c.user);
    EXPECT_EQ(f.Lock, c.user);
  }
}

// Against a real folder: SystemWritable is expected only when "system" exists as a directory, and
// PortableMarker only when portable.txt is a regular file, even an empty one.
TEST(Layout, SystemFolderOnTheMachine) {
  TempDir dir;
  EXPECT_FALSE(MachineLayoutInputs(dir.Str()).SystemWritable) << "no system folder";
  WriteFile(dir.Str() + "/system", "a file, not a folder");
  EXPECT_FALSE(MachineLayoutInputs(dir.Str()).SystemWritable);
  fs::remove(dir.Path() / "system");
  fs::create_directory(dir.Path() / "system");
  EXPECT_TRUE(MachineLayoutInputs(dir.Str()).SystemWritable);
  EXPECT_FALSE(MachineLayoutInputs(dir.Str()).PortableMarker);
  fs::create_directory(dir.Path() / "portable.txt");
  EXPECT_FALSE(MachineLayoutInputs(dir.Str()).PortableMarker) << "a folder is no marker";
  fs::remove(dir.Path() / "portable.txt");
  WriteFile(dir.Str() + "/portable.txt", "");
  EXPECT_TRUE(MachineLayoutInputs(dir.Str()).PortableMarker);
}

// The fixture's program is portable, so the sound, settings and save folders all resolve to
// ProgramDir/system, while the dialog and locale folders sit at the program folder itself.
TEST(Layout, PortableFoldersAreTheSystemFolder) {
  HeadlessFixture f;
  const std::string system = f.Dir.Str() + "/system";
  for (const std::string& folder :
       {SystemSoundFolder(*f.P), SettingsFolder(*f.P), SaveFolder(*f.P)}) {
    EXPECT_EQ(folder, system);
  }
  // The portable lock name starts with a dot, unlike the installed hopscape.lock checked further
  // down.
  EXPECT_EQ(LockFile(*f.P), system + "/.hopscape.lock");
  EXPECT_EQ(DialogFolder(*f.P), f.Dir.Str());
  EXPECT_EQ(LocaleFolder(*f.P), f.Dir.Str() + "/locale");
}

// The catalogues: the program folder's first; then, for a program run for
// another folder, those of its own copy, found as its layout finds them.
TEST(Layout, CataloguesOfTheProgramFolderThenOfTheOwnCopy) {
  Folders portable, installed;
  installed.Installed = true;
  struct Case {
    const char* name;
    std::string ownDir;
    Folders ownPlaces;
    std::vector<std::string> folders;
  };
  // The program folder's catalogue comes first. A portable own copy adds ownDir/locale; an
  // installed one goes up from ownDir to share/locale, so /usr/games gives /usr/share/locale. An
  // empty ownDir, or one equal to the program folder, adds nothing.
  const std::vector<Case> cases = {
      {"no copy of its own", "", portable, {"/tmp/run/locale"}},
      {"a portable copy", "/opt/hop", portable, {"/tmp/run/locale", "/opt/hop/locale"}},
      {"an installed copy", "/usr/games", installed, {"/tmp/run/locale", "/usr/share/locale"}},
      {"run for its own folder", "/tmp/run", portable, {"/tmp/run/locale"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LocaleFolders("/tmp/run", portable, c.ownDir, c.ownPlaces), c.folders);
  }
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type. If stat fails, the failure is recorded and the zeroed struct yields 0.
  return st.st_mode & 07777;
}

// A program whose files go to XDG folders under a temporary home, with the
// read-only data of a tree laid out as installed.
struct InstalledFixture {
  // Lays out Root as usr/bin beside usr/share/hopscape, holding two system sounds and the sample
  // games, so ChooseFolders, given usr/bin, finds the shared data one level up.
  InstalledFixture() {
    const fs::path share = Root.Path() / "usr/share/hopscape";
    fs::create_directories(Root.Path() / "usr/bin");
    fs::create_directories(share / "system");
    fs::copy_file(SourcePath("assets/system/select.wav"), share / "system/select.wav");
    fs::copy_file(SourcePath("assets/system/ok.wav"), share / "system/ok.wav");
    fs::create_directories(share / "games");
    fs::copy(SourcePath("games/sample"), share / "games/sample", fs::copy_options::recursive);
    P = std::make_unique<Program>(Sys);
    P->Shell.ProgramDir = (Root.Path() / "usr/bin").string();
    LayoutInputs in;
    in.ProgramDir = P->Shell.ProgramDir;
    // Only HOME is answered, with the temporary home. With no XDG variables, the config and data
    // folders take their defaults under it and the lock falls into the data folder. Capturing this
    // is sound because Home is built before the constructor body runs.
    in.Variable = [this](const char* name) {
      return std::string(name) == "HOME" ? Home.Str() : std::string();
    };
    P->Shell.Places = ChooseFolders(in);
  }
  // These match the defaults ChooseFolders gave from HOME alone.
  std::string Config() const { return Home.Str() + "/.config/hopscape"; }
  std::string Data() const { return Home.Str() + "/.local/share/hopscape"; }

  // Members are destroyed in reverse order, so P goes before Sys and both temporary folders.
  TempDir Root, Home;
  HeadlessPlatform Sys;
  std::unique_ptr<Program> P;
};

TEST(Layout, InstalledProgramWritesOnlyIntoPrivateUserFolders) {
  InstalledFixture f;
  Program& p = *f.P;
  ASSERT_TRUE(p.Shell.Places.Installed);
  RunOptions run;
  ASSERT_TRUE(StartUp(p, run));
  // The lock, without a runtime folder, lies in the data folder, made private.
  EXPECT_TRUE(fs::exists(f.Data() + "/hopscape.lock"));
  EXPECT_EQ(ModeOf(f.Data()), 0700u);
  EXPECT_EQ(ModeOf(f.Home.Path() / ".local"), 0700u);
  // The built-in sounds come from the shared data.
  bool opened = false;
  // Any logged media command naming the shared select.wav counts as the sound having been opened
  // from the tree.
  for (const LoggedMedia& m : f.Sys.MediaLog) {
    opened |=
        m.Command.find(f.Root.Str() + "/usr/share/hopscape/system/select.wav") != std::string::npos;
  }
  EXPECT_TRUE(opened);
  // The dialog starts among the sample games, then beside the last game opened.
  f.Sys.QueueDialogAnswer("cancel");
  LoadGame(p, "");
  ASSERT_EQ(f.Sys.DialogRequests.size(), 1u);
  EXPECT_EQ(f.Sys.DialogRequests[0], f.Root.Str() + "/usr/share/hopscape/games/sample");
  const std::string game = f.Root.Str() + "/usr/share/hopscape/games/sample/sample.agm";
  LoadGame(p, game);
  ASSERT_EQ(p.Shell.GameLoaded, 1);
  f.Sys.QueueDialogAnswer("cancel");
  LoadGame(p, "");
  // After a game is loaded, the dialog opens at that game's folder, written with a trailing slash,
  // unlike the first request.
  EXPECT_EQ(f.Sys.DialogRequests.back(), f.Root.Str() + "/usr/share/hopscape/games/sample/");
  // Settings and saves go to the XDG folders, created 0700 when missing.
  WriteSettings(p);
  EXPECT_TRUE(fs::exists(f.Config() + "/config.dat"));
  EXPECT_EQ(ModeOf(f.Config()), 0700u);
  EXPECT_EQ(ModeOf(f.Home.Path() / ".config"), 0700u);
  ASSERT_TRUE(WriteSaveFile(p));
  // The save is named after the game's title plus .sav, inside the XDG data folder.
  EXPECT_TRUE(fs::exists(f.Data() + "/" + p.Game.GameTitle + ".sav"));
  EXPECT_TRUE(SaveExists(p));
  // Nothing was written inside the tree.
  for (const auto& e : fs::recursive_directory_iterator(f.Root.Path())) {
    if (e.is_regular_file()) {
      EXPECT_EQ(e.path().string().rfind(f.Root.Str() + "/usr/share/hopscape/", 0), 0u) << e.path();
    }
  }
  // No portable system folder may appear beside the program either.
  EXPECT_FALSE(fs::exists(f.Root.Path() / "usr/bin/system"));
}

TEST(Layout, InstalledDefaultGameIsNamedRelativeToTheConfigFolder) {
  InstalledFixture f;
  fs::create_directories(f.Config());
  fs::copy(SourcePath("games/sample"), f.Config() + "/mine", fs::copy_options::recursive);
  // A settings line whose last field names the game relative to the config folder; the test
  // expects BgmOn to come out false from it.
  WriteFile(f.Config() + "/config.dat",
            "#TRUE#,#FALSE#,32,88,37,39,40,38,81,82,\"mine/sample.agm\"\r\n");
  RunOptions run;
  ASSERT_TRUE(StartUp(*f.P, run));
  EXPECT_FALSE(f.P->Config.BgmOn);
  EXPECT_EQ(f.P->Shell.GameLoaded, 1);
  // The relative name resolves against Config(), giving the mine folder with a trailing slash.
  EXPECT_EQ(f.P->Game.GameDir, f.Config() + "/mine/");
}

TEST(Layout, UnwritableUserFoldersLoseNothingAndStopNothing) {
  InstalledFixture f;
  // A file where the home's .config and .local folders should be.
  WriteFile(f.Home.Str() + "/.config", "x");
  WriteFile(f.Home.Str() + "/.local", "x");
  Program& p = *f.P;
  RunOptions run;
  ASSERT_TRUE(StartUp(p, run));
  LoadGame(p, f.Root.Str() + "/usr/share/hopscape/games/sample/sample.agm");
  ASSERT_EQ(p.Shell.GameLoaded, 1);
  // Settings that cannot be written are dropped without an exception, while the save write reports
  // its failure by throwing std::system_error; neither shows a message.
  EXPECT_NO_THROW(WriteSettings(p));
  EXPECT_THROW(WriteSaveFile(p),
               std::system_error);  // the caller skips the notice, as for any failed write
  EXPECT_TRUE(f.Sys.Messages.empty());
  // The blocking file is left as it was.
  EXPECT_EQ(ReadFile(f.Home.Str() + "/.config"), "x");
}

}  // namespace
}  // namespace hop::test
