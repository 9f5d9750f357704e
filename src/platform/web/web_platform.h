// The browser backend: the desktop backend (SDL2 under emscripten) with the
// parts a web page does differently. The page (web/) supplies the dialogs,
// the saved-files folder and the test hook; this header names no SDL type.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace hop {

// The program folder inside the page's file system: games/ holds the
// sample, system/ is kept in the browser's storage across reloads.
inline constexpr const char* WebProgramDir = "/hopscape";

// Tells the page which of the settings (F1) and library (F2) screens is
// open, so that its touch controls press that screen's keys.
void TellPageScreens(bool settings, bool library);

// Creates the browser backend. Returns null with `error` set when the
// canvas cannot be drawn on.
std::unique_ptr<Platform> MakeWebPlatform(std::string& error);

}  // namespace hop
