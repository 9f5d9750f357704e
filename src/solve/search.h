// The solver's search over a round: the play rules stepped from packed
// states, best first toward the goal. Shared by the solver's own files.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/virtual_keys.h"
#include "platform/platform.h"
#include "solve/solver.h"
#include "solve/tagged_table.h"

namespace hop {

// Actions: keys held through one frame.
constexpr uint8_t HoldLeft = 1, HoldRight = 2, HoldJump = 4;
constexpr uint8_t Actions[] = {
    0, HoldLeft, HoldRight, HoldJump, HoldLeft | HoldJump, HoldRight | HoldJump};

// The machine as the play rules meet it during a search: the held keys, an
// active window, a music channel that is always playing. Nothing is drawn.
class SearchPlatform : public Platform {
 public:
  int Left = vk::Left, Right = vk::Right, Jump = vk::Space;
  uint8_t Held = 0;

  bool ClaimSingleInstance(const std::string&) override { return true; }
  uint64_t TimeOfDaySeed() override { return 1; }
  uint32_t Ticks() override { return 0; }
  void Idle(uint32_t) override {}
  int PumpEvents() override { return 0; }
  void ShowWindow() override {}
  void CloseWindow() override {}
  void SetCaption(const std::string&) override {}
  void Present(const Surface&) override {}
  bool IsActiveWindow() override { return true; }
  bool QueryKey(int vk) override {
    return (vk == Left && (Held & HoldLeft)) || (vk == Right && (Held & HoldRight)) ||
           (vk == Jump && (Held & HoldJump));
  }
  void MessageBox(MessageIcon, const std::string&, const std::string&) override {}
  std::string AskOpenFile(const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) override {
    return {};
  }
  bool Media(const MediaRequest&, ChannelMode& mode) override {
    mode = ChannelMode::Playing;
    return true;
  }
  PictureLoad LoadPicture(const std::string&, Surface&, std::string& error) override {
    error = "no pictures in a search";
    return PictureLoad::NotAPicture;
  }
  void DrawText(Surface&, int, int, int, Colour, const std::string&) override {}
};

// One of two runs side by side (the search for a clear, then its pass by
// frames; the proof that none exists): each stops where the other answered,
// counted in checks (one every 1024 states stepped from), and marks what it
// had counted at each check. So both counts are the same whichever thread is
// the quicker, and the same when the two take turns on one thread.
struct SideCheck {
  struct Mark {
    int64_t States = 0;
    size_t PeakBytes = 0;
    size_t Visits = 0;  // cells first visited so far (RoundSearch::VisitOrder)
  };
  std::vector<Mark> Marks;
  std::atomic<int64_t> Answered{-1};  // the checks passed when this side answered
  const SideCheck* Other = nullptr;
  int64_t Until = INT64_MAX;                  // a turn's end: stop at the check after it
  const std::atomic<bool>* Cancel = nullptr;  // the caller gives up
  std::function<void()> Progress;             // called at each check, on one thread only

  // At a check: marks it; true when this side stops here.
  bool Stops(int64_t states, size_t peakBytes, size_t visits) {
    Marks.push_back({states, peakBytes, visits});
    if (Progress) Progress();
    const auto k = static_cast<int64_t>(Marks.size());
    const int64_t f = Other ? Other->Answered.load() : -1;
    return (f >= 0 && f < k) || k > Until || (Cancel && Cancel->load());
  }
  void Answer() { Answered = static_cast<int64_t>(Marks.size()); }
};

// The search: nodes of packed states in one arena, a hash table over them,
// and a queue ordered by the distance to the goal, then by frames.
// What a vector holds for a moment beyond its filled part when `adding`
// more items outgrow it: the new block while the old is copied into it,
// of which only the copy is written.
template <class T>
size_t GrowthBytes(const std::vector<T>& v, size_t adding) {
  return v.size() + adding > v.capacity() ? v.size() * sizeof(T) : 0;
}
// What a table makes beside its slots when `adding` more items grow it:
// twice as many slots, all written.
inline size_t GrowthBytes(const TaggedTable& t, size_t adding) {
  return 2 * (t.Used() + adding) > t.Slots() ? 2 * t.Bytes() : 0;
}

// A copy of a program's state for a search, which never draws: the tile
// sheet and the backdrop are shared with `from`, not copied, so a copy costs
// none of their pixels.
ProgramState PlayCopy(const ProgramState& from);

class RoundSearch {
 public:
  SearchPlatform Keys;
  Program P{Keys};
  int32_t StartFrame = 0;
  int16_t StartTime = 0;
  std::array<int, 8> Keys8{};  // the bound keys, whose gates the state holds
  int Bouncers = 0, Walkers = 0;
  size_t StateSize = 0;
  size_t KeySize = 0;      // the part of a state that decides its future
  size_t Gates = 0;        // key gates in a state: all eight, or none
  bool JumpAlone = false;  // the jump key is bound to nothing else
  static constexpr int32_t Unreachable = 1 << 28;
  std::vector<int32_t> GoalDistance;  // per map cell, in cells
  std::vector<uint8_t> Visited;       // per map cell: the player's centre was there
  std::vector<int> VisitOrder;        // the cells of Visited in the order first met
  int Reachable = 0;
  // Where the player can go, not how fast: no heuristic, the clock held
  // still, a clear only ends its branch. Set before Begin.
  bool Reaching = false;
  // The proof that no clear exists (with Reaching): the enemies gone, but a
  // stomp's bounce offered wherever a walker ever stands, and the first
  // clear ends the search (the level is not proven). States past MaxFrames
  // frames are not stepped on.
  bool Proving = false;
  int32_t MaxFrames = INT32_MAX;
  // Each walker's row and every column it stands at within the time limit.
  struct WalkerLine {
    int16_t Y = 0;
    std::vector<int16_t> Xs;  // sorted, distinct
  };
  std::vector<WalkerLine> StompLines;
  size_t MaxBytes = SIZE_MAX;                    // the visited set's and queue's bytes
  SideCheck* Side = nullptr;                     // runs beside another: stops where it says
  const std::atomic<bool>* Interrupt = nullptr;  // the process was asked to end
  bool Interrupted() const { return Interrupt && Interrupt->load(std::memory_order_relaxed); }

  // Takes the program over at the round's first playing pass.
  void Begin(const ProgramState& from);
  SearchRun Run(double budgetSeconds, int64_t maxStates, bool fastest);
  // Every state of the real round, one frame's states at a time, kept only
  // until the next frame's are made. Found: a fastest clear, with its
  // route; Exhausted: no state clears, the level has no clear.
  SearchRun RunByFrames(double budgetSeconds, int64_t maxStates);
  // Puts the program back at the round's start.
  void Restart();
  // Gives back the visited states' memory (the run's answer is kept).
  void Release();

 private:
  struct Node {
    uint32_t Parent;
    int32_t Frames;
    int16_t TimeLeft;
    uint8_t Action;
    uint8_t PlayerFrame;
  };
  // Ordered by the distance to the goal, then by frames: both never
  // negative, so one comparison of the two as one number.
  struct Queued {
    uint64_t Order;
    uint32_t Node;
    Queued(int32_t h, int32_t g, uint32_t node)
        : Order(uint64_t{static_cast<uint32_t>(h)} << 32 | static_cast<uint32_t>(g)), Node(node) {}
    bool operator>(const Queued& o) const { return Order > o.Order; }
  };

  // Each state stepped goes through these, defined in search.cpp beside
  // the search that calls them.
  void Pack(uint8_t* at);
  // `places` false: the enemies' places are left as they are, for a step
  // given the moves made.
  void Unpack(const uint8_t* at, int32_t frames, int16_t timeLeft, uint8_t playerFrame,
              bool places = true);
  int CellOfPlayer() const {
    const int col = (P.Hero.PlayerX + 16) / 32, row = (P.Hero.PlayerY + 16) / 32;
    if (row < 0 || col < 0 || row >= P.Game.Rows() || col >= P.Game.Cols()) return -1;
    return row * P.Game.Cols() + col;
  }
  int32_t Heuristic() const;
  uint64_t HashOf(const uint8_t* at) const;
  // The program at a state with its enemies moved for every action; null
  // when there are none, or their move fails (each step then makes it).
  const Enemies* MovesFrom(const uint8_t* state, int32_t frames, int16_t timeLeft,
                           uint8_t playerFrame);
  // One frame from a state holding `action`, counted in `run`.
  void Step(const uint8_t* state, int32_t frames, int16_t timeLeft, uint8_t playerFrame,
            uint8_t action, const Enemies* moved, SearchRun& run);
  const uint8_t* StateOf(uint32_t n) const { return arena_.data() + n * StateSize; }
  // The parts of Run (search.cpp): a node's steps, gathered before any of
  // them is offered to the table; the memory check; the route to a clear.
  struct Steps;
  bool StepActions(uint32_t from, const Node& node, uint32_t& best, Steps& steps, SearchRun& run);
  bool RoomFor(size_t queueMark, size_t queued, size_t queueCapacity, SearchRun& run) const;
  void RouteTo(uint32_t best, SearchRun& run) const;
  // The parts of RunByFrames (search_frames.cpp).
  struct Layers;
  bool RoomFor(Layers& l, SearchRun& run) const;
  void KeepNext(Layers& l, size_t k, uint8_t held);
  void RouteBack(const Layers& l, int32_t frames, size_t k, uint8_t held, SearchRun& run) const;
  inline size_t Find(const uint8_t* state, uint64_t hash) const;
  bool StompPossible() const;
  // What the search holds: the part of each vector it filled (a block's
  // pages are the process's only once written) and its tables whole (made
  // filled); the queue as the most it held.
  size_t Bytes(size_t queued) const;
  // What the enemies' places hold for a moment beyond Bytes when `step` new
  // ones grow one of their vectors or their table.
  size_t PlaceGrowth(size_t step) const;

  void MapDistances();
  void MarkGoalCells();
  void Reset();
  void Insert(uint32_t n);
  // The enemies' places: each kept once, with a number that states hold.
  void ResetPlaces();
  // The program's enemies as a place's number, kept if new.
  uint32_t PlaceNow();
  // A place into the program: all of it, or (`positions` false) only the
  // walkers' states.
  void PutPlace(uint32_t place, bool positions);
  uint32_t PlaceOfState(const uint8_t* state) const {
    uint32_t place;
    std::memcpy(&place, state + 9 + 4 * Gates, 4);
    return place;
  }
  const uint8_t* PlaceBytes(uint32_t place) const { return places_.data() + place * placeSize_; }
  uint64_t PlaceHash(const uint8_t* at) const;
  // The place's enemies moved into moved_, made once a place; false when
  // the move fails. The program holds the place.
  bool MoveEnemies(uint32_t place);

  static constexpr uint32_t NoNode = 0xFFFFFFFFu;
  static constexpr uint8_t Stale = 0x80;  // in Node::Action: replaced in the table
  std::vector<Node> nodes_;
  std::vector<uint8_t> arena_;
  std::vector<uint8_t> root_;
  Enemies moved_;  // this frame's moves, made once for every action
  // A place: the enemies' part of the state (whole words, zero-filled),
  // then the walkers' directions as first met, read only by the drawing.
  size_t placeKey_ = 0, placeSize_ = 0;
  std::vector<uint8_t> places_, placeScratch_;
  TaggedTable placeTable_;
  std::vector<uint32_t> movedTo_;  // each place's place after its move
  static constexpr uint32_t NotMoved = 0xFFFFFFFFu, MoveFailed = 0xFFFFFFFEu;
  uint32_t lastPlace_ = 0;  // the place last met: most steps keep it
  // The last move's place, and whether the step just made took its enemies
  // from it whole (no failure cut it short).
  uint32_t lastMoved_ = 0;
  bool stepMoved_ = false;
  bool SameWalkerStates(uint32_t place) const;
  uint8_t rootFrame_ = 0;
  TaggedTable table_;  // the states met
};

}  // namespace hop
