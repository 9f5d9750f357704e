/*
 * Sets up a temporary program folder whose system folder links each file of the source folders,
 * falling back to a copy, and holds the recorded settings when the replay has them. The destructor
 * removes the whole folder.
 */
#include "replay/playback_folder.h"

#include <filesystem>

#include "core/paths.h"
#include "platform/files.h"

namespace hop {

ReplayFolder::~ReplayFolder() {
  // path_ is empty when Prepare never ran or could not make the folder.
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(PathOf(path_), ec);
}

bool ReplayFolder::Prepare(const std::vector<std::string>& sources, const ReplayData& r,
                           std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Set before any later failure, so the destructor removes a half-made folder too.
  path_ = MakeTempFolder("hopscape-replay.");
  if (path_.empty()) return error = "cannot make a folder for the playback", false;
  const fs::path system = PathOf(path_) / "system";
  fs::create_directories(system, ec);
  if (ec) return error = "cannot make " + TextOf(system), false;
  for (const std::string& source : sources) {
    // A source that cannot be read yields no entries and is passed over.
    for (const auto& entry : fs::directory_iterator(PathOf(source), ec)) {
      const std::string file = TextOf(entry.path().filename());
      // The settings come from the replay; the lock belongs to the running copy.
      if (file == "config.dat" || file == ".hopscape.lock" || file == "hopscape.lock") continue;
      const fs::path link = system / entry.path().filename();
      // symlink_status looks at the link itself, so even a link whose target is gone keeps its
      // name taken.
      if (fs::exists(fs::symlink_status(link, ec))) continue;  // the first source wins
      fs::create_symlink(fs::absolute(entry.path()), link, ec);
      // Windows allows symbolic links to administrators only: a copy then.
      if (ec) fs::copy_file(entry.path(), link, ec);
    }
  }
  // Without settings the folder has no config.dat, as the sources' own were skipped above.
  if (r.HasSettings) {
    try {
      ReplaceFileAtomically(TextOf(system / "config.dat"), r.SettingsRecord + "\r\n");
    } catch (const std::exception& e) {
      return error = std::string("cannot write the recorded settings: ") + e.what(), false;
    }
  }
  return true;
}

}  // namespace hop
