/*
 * Copies a ProgramSetup's folders, language and library switches into a Program; MachineSetup
 * builds that setup from this machine's layout.
 */
#include "shell/program_setup.h"

#include "services/layout.h"
#include "services/messages.h"

namespace hop {

ProgramSetup MachineSetup(const std::string& programDir) {
  ProgramSetup s;
  s.ProgramDir = programDir;
  s.Places = ChooseFolders(MachineLayoutInputs(programDir));
  return s;
}

void SetUpProgram(Program& p, const ProgramSetup& setup) {
  p.Shell.ProgramDir = setup.ProgramDir;
  p.Shell.Places = setup.Places;
  if (setup.Texts) {
    p.Translations = *setup.Texts;
  } else {
    // Without texts already read, the language comes from the given catalogues or, when none are
    // given, from the program's own locale folder.
    const std::vector<std::string> own = {LocaleFolder(setup.ProgramDir, setup.Places)};
    UseLanguage(p, MachineLanguage(), setup.Catalogues.empty() ? own : setup.Catalogues);
  }
  p.Library.Kept = setup.KeepLibrary;
  p.Can.WatchRuns = setup.CanWatch;
  p.Can.ExportRuns = setup.CanExport;
}

}  // namespace hop
