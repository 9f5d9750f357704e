// Forwards the whole platform interface to another platform, once, so that a
// wrapper (the browser backend, the replay recorder and viewer) overrides
// only what it changes.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace hop {

// Each override passes its arguments and result straight through, out parameters included. A
// wrapper derives from this, overrides the calls it changes and reaches the wrapped platform
// through Inner() for the rest.
class PlatformRelay : public Platform {
 public:
  // Does not own `inner`, which must outlive the relay; owned_ stays null.
  explicit PlatformRelay(Platform& inner) : inner_(inner) {}
  // Owns the platform it forwards to.
  explicit PlatformRelay(std::unique_ptr<Platform> owned)
      : owned_(std::move(owned)), inner_(*owned_) {}

  bool ClaimSingleInstance(const std::string& lockPath) override {
    return inner_.ClaimSingleInstance(lockPath);
  }
  uint64_t TimeOfDaySeed() override { return inner_.TimeOfDaySeed(); }
  uint32_t Ticks() override { return inner_.Ticks(); }
  void Idle(uint32_t ms) override { inner_.Idle(ms); }
  // The count comes unchanged from the wrapped platform; a wrapper that adds close requests of its
  // own must override this.
  int PumpEvents() override { return inner_.PumpEvents(); }
  void ShowWindow() override { inner_.ShowWindow(); }
  void CloseWindow() override { inner_.CloseWindow(); }
  void SetCaption(const std::string& utf8) override { inner_.SetCaption(utf8); }
  void Present(const Surface& screen) override { inner_.Present(screen); }
  bool IsActiveWindow() override { return inner_.IsActiveWindow(); }
  bool QueryKey(int vk) override { return inner_.QueryKey(vk); }
  void MessageBox(MessageIcon icon, const std::string& title, const std::string& text) override {
    inner_.MessageBox(icon, title, text);
  }
  std::string AskOpenFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& unavailableText) override {
    return inner_.AskOpenFile(title, filterName, pattern, initialDir, unavailableText);
  }
  std::string AskSaveFile(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& suggestedName,
                          const std::string& unavailableText) override {
    return inner_.AskSaveFile(title, filterName, pattern, initialDir, suggestedName,
                              unavailableText);
  }
  // `mode` is filled by the wrapped platform, not by the relay.
  bool Media(const MediaRequest& request, ChannelMode& mode) override {
    return inner_.Media(request, mode);
  }
  PictureLoad LoadPicture(const std::string& path, Surface& out, std::string& error) override {
    return inner_.LoadPicture(path, out, error);
  }
  void DrawText(Surface& target, int x, int y, int pixelSize, Colour colour,
                const std::string& utf8) override {
    inner_.DrawText(target, x, y, pixelSize, colour, utf8);
  }
  void SetGameKeys(const std::array<int16_t, 8>& keys) override { inner_.SetGameKeys(keys); }
  // Whatever the wrapped platform does on this call happens once per forwarded call. In the SDL
  // platform this hands over pending requests and clears them, so a wrapper that also calls
  // Inner().TakeComfortRequests() itself would take those requests away from this path.
  ComfortRequests TakeComfortRequests() override { return inner_.TakeComfortRequests(); }
  WindowComforts Comforts() override { return inner_.Comforts(); }
  void SetComforts(const WindowComforts& choices) override { inner_.SetComforts(choices); }
  bool SavePicture(const std::string& path, const Surface& s) override {
    return inner_.SavePicture(path, s);
  }
  bool SaveScreenshot(const Surface& screen, const std::string& title,
                      MessageText& error) override {
    return inner_.SaveScreenshot(screen, title, error);
  }
  void ShowNotice(const std::string& utf8) override { inner_.ShowNotice(utf8); }
  void ShowKeysHeld(uint8_t held) override { inner_.ShowKeysHeld(held); }
  void ShowViewer(const ViewerShown& shown) override { inner_.ShowViewer(shown); }

 protected:
  // Lets a subclass call the wrapped behaviour from inside its own override, before or after
  // adding to it.
  Platform& Inner() { return inner_; }

 private:
  // Null when the relay was made from a reference. Members initialise in declaration order, so the
  // moved-in platform exists before inner_ binds to *owned_.
  std::unique_ptr<Platform> owned_;  // declared first: inner_ may refer to it
  // A reference member leaves the relay without copy assignment and never rebinds it to another
  // platform.
  Platform& inner_;
};

}  // namespace hop
