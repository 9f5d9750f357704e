#include "platform/sdl/sdl_media.h"

namespace hop {

// Placeholder until the sound device is used: every command fails quietly.
struct SdlMedia::Impl {};
SdlMedia::SdlMedia() : impl_(std::make_unique<Impl>()) {}
SdlMedia::~SdlMedia() = default;
bool SdlMedia::Command(const std::string&, std::string&) { return false; }

}  // namespace hop
