/*
 * Turns one seeded random sequence into a bulletin board log, handing out a line per call. A call
 * to next_line first gives out a held-back line, then any opening lines of the day, and only then
 * moves the clock and lets a randomly picked node speak. Each node is a small state machine, idle
 * until it starts a session and then counting down to its log-off. The clock, the message counter
 * and the random state are shared by all nodes, so one more or one fewer random draw changes the
 * lines that follow.
 */
#include "bench/dayfile_generator.h"

#include <cstdio>
#include <string_view>

namespace tarnwick::bench {

namespace {

// The sizes of these tables are repeated as plain numbers where they are indexed, such as
// below(12) for this one. A table that shrinks needs its bound lowered too, or the index runs past
// the end. The entries are literals, so data() is zero-terminated and can go to %s.
constexpr std::array<std::string_view, 12> kNames = {
    "CARL JENNINGS",  "LINDA OKAFOR", "ED FARRIS",  "MARTA SZABO", "GORDON TAIT", "PAT DELANEY",
    "OLGA HENDRICKS", "SAM WU",       "RITA VOGEL", "HANK MORROW", "JUNE PARKS",  "NEW USER"};
constexpr std::array<std::string_view, 8> kCities = {
    "DULUTH, MN",      "ASHTABULA, OH", "YPSILANTI, MI", "PUEBLO, CO",
    "THUNDER BAY, ON", "LA CROSSE, WI", "MANKATO, MN",   "FARGO, ND"};
constexpr std::array<std::string_view, 8> kFiles = {"QMODEM45.ZIP", "SWAPLIST.TXT", "PKZ204G.EXE",
                                                    "TW2002.ZIP",   "NODELIST.A23", "GIFVIEW.ARC",
                                                    "HAMLOG31.ZIP", "TETRIS.LZH"};
constexpr std::array<std::string_view, 6> kConferences = {"Main Board",  "Ham Radio", "Swap Meet",
                                                          "Programming", "Games",     "Sysop"};
constexpr std::array<std::string_view, 4> kBauds = {"1200", "2400", "9600", "14400"};
constexpr std::array<std::string_view, 4> kConnects = {"", "/ARQ", "/V.32", "/V.32/V.42bis"};
constexpr std::array<std::string_view, 3> kTasks = {"NIGHTLY.BAT", "NETFETCH.BAT", "BACKUP.BAT"};
constexpr std::array<std::string_view, 7> kWeekdays = {
    "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday", "Monday"};

// The nodes that run the event table's Ghost Tasks.
bool is_event_node(int node) { return node == 5 || node == 7; }

void append(std::string& out, std::string_view text) { out.append(text); }

// Formats into a fixed buffer and appends the result. A text of 160 characters or more is cut to
// 159, because snprintf returns the full length it wanted and not what it stored. An error or an
// empty result leaves out unchanged.
void appendf(std::string& out, const char* format, auto... values) {
  char buffer[160];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  if (n <= 0) return;
  const auto length = static_cast<std::size_t>(n);
  out.append(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

}  // namespace

// Two opening lines are due at once, so the first calls give the header and the startup line
// before any event.
DayfileGenerator::DayfileGenerator(std::uint64_t seed) : state_(seed) { day_lines_ = 2; }

// splitmix64: small, fast and the same everywhere.
std::uint64_t DayfileGenerator::random() {
  // The state moves by an odd constant and wraps at 64 bits, so it passes through all 2^64 values
  // before repeating, and a seed of 0 works like any other.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
  // The shifts fold high bits into the low ones, which matter here because below() takes a
  // remainder.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// The bound must be above 0, since 0 would divide by zero. The slight bias of the remainder is
// negligible for bounds this far below 2^64.
int DayfileGenerator::below(int bound) {
  return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
}

void DayfileGenerator::stamp(int node, std::string& out) const {
  // The clock runs on across days, so the time of day is its remainder: 90,061 seconds leave
  // 3,661, shown as 01:01:01.
  const std::int64_t t = clock_ % 86400;
  appendf(out, "(%02d) %02d:%02d:%02d ", node, static_cast<int>(t / 3600),
          static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
}

void DayfileGenerator::next_line(std::string& out) {
  // This comes before the clock moves and before another node can speak, so the second line of a
  // pair follows the first directly.
  if (!pending_.empty()) {
    append(out, pending_);
    pending_.clear();
    return;
  }
  if (day_lines_ > 0) {
    day_line(out);
    return;
  }
  clock_ += 1 + below(40);
  // The window is 399 seconds wide and a step is at most 40, so the clock cannot jump over it.
  // Second 86,000 is 23:53:20, the time printed below.
  if (!day_closed_ && clock_ % 86400 > 86000) {
    // The day ends: the next lines open the next one.
    appendf(out, "System Shutdown %02d:%02d:%02d for the night event table", 23, 53, 20);
    day_closed_ = true;
    // Moves to four seconds past the next midnight, in step with the 00:00:04 of the startup line.
    clock_ = (clock_ / 86400 + 1) * 86400 + 4;
    ++day_;
    day_lines_ = 2;
    // Sessions still open end here without a log-off line, and the new day starts with idle nodes.
    for (Node& node : nodes_) node = Node{};
    return;
  }
  for (;;) {
    // Nodes are numbered from 1, so entry 0 of nodes_ stays unused. A node that declines costs
    // random draws but no time on the clock.
    if (step_node(1 + below(kNodes), out)) return;
  }
}

// The day's header and its System Startup line.
void DayfileGenerator::day_line(std::string& out) {
  if (day_lines_ == 2) {
    // Day 0 is Tuesday, March 10. The remainder keeps the date between 10 and 29, within the month
    // on any run length.
    appendf(out, "================ TBBS 2.2m  %s, March %d, 1992 ================",
            kWeekdays[static_cast<std::size_t>(day_ % 7)].data(), 10 + day_ % 20);
  } else {
    append(out, "System Startup 00:00:04  Lines 1-8 configured, 640K free");
    day_closed_ = false;
  }
  --day_lines_;
}

// One line of a node, or false when the node has nothing to say now.
bool DayfileGenerator::step_node(int node, std::string& out) {
  Node& n = nodes_[static_cast<std::size_t>(node)];
  switch (n.state) {
    case State::kIdle:
      if (is_event_node(node)) {
        // An idle event node starts a run on one pick in 40, while an idle caller node takes a
        // call on one in 6.
        if (below(40) != 0) return false;
        // The event line and its Ghost Task line stand together, so that
        // the Ghost Task marks this node.
        stamp(node, out);
        appendf(out, "Event %d due, line %d taken for the night run", 1 + below(9), node);
        // The pending line is empty here, as next_line returns early otherwise. It gets its stamp
        // now, so both lines of the pair show the same time.
        stamp(node, pending_);
        appendf(pending_, "Ghost Task %s started on line %d",
                kTasks[static_cast<std::size_t>(below(3))].data(), node);
        n.state = State::kGhost;
        n.steps_left = 3 + below(10);
        return true;
      }
      if (below(6) != 0) return false;
      stamp(node, out);
      appendf(out, "Ring, connect %s%s", kBauds[static_cast<std::size_t>(below(4))].data(),
              kConnects[static_cast<std::size_t>(below(4))].data());
      stamp(node, pending_);
      appendf(pending_, "%s BAUD CALL  %s from %s",
              kBauds[static_cast<std::size_t>(below(4))].data(),
              kNames[static_cast<std::size_t>(below(12))].data(),
              kCities[static_cast<std::size_t>(below(8))].data());
      n.state = State::kCaller;
      n.steps_left = 3 + below(14);
      return true;
    case State::kCaller:
      caller_line(node, out);
      return true;
    case State::kGhost:
      ghost_line(node, out);
      return true;
  }
  return false;
}

void DayfileGenerator::caller_line(int node, std::string& out) {
  Node& n = nodes_[static_cast<std::size_t>(node)];
  stamp(node, out);
  const std::int64_t t = clock_ % 86400;
  const int hour = static_cast<int>(t / 3600);
  const int minute = static_cast<int>(t / 60 % 60);
  // The count drops before the test, so a session that starts at 3 gives two activity lines and
  // reaches this branch on its third.
  if (--n.steps_left <= 0) {
    if (below(10) == 0) {
      append(out, "Loss of Carrier, caller hung up");
      n.steps_left = 1;  // the log-off line comes next
      return;
    }
    appendf(out, "Logged off at %02d:%02d  Time on %d min", hour, minute, 2 + below(60));
    n.state = State::kIdle;
    return;
  }
  // Drawn for every activity line, even when the case below has no file in it. Moving it into the
  // cases would change the sequence for a given seed.
  const char* const file = kFiles[static_cast<std::size_t>(below(8))].data();
  // A case a kind of line, each with its own text and numbers: alike on
  // purpose, so that the mix of lines reads as a list.
  switch (below(20)) {
    case 0:
    case 1:
    case 2:
    case 3:
      // Reading and entering share one counter across all nodes, so these numbers only rise. The
      // first is 4411.
      appendf(out, "Read message #%d in Conf %d (%s)", ++message_, 1 + below(6),
              kConferences[static_cast<std::size_t>(below(6))].data());
      break;
    case 4:
      appendf(out, "Entered message #%d to ALL  Subj: Swap meet Saturday", ++message_);
      break;
    case 5:
      appendf(out, "Ready to send %s by Zmodem", file);
      break;
    case 6:
    case 7:
      appendf(out, "Download %s  %d bytes  Zmodem  %d cps", file, 1000 + below(400000),
              200 + below(2000));
      break;
    case 8:
      appendf(out, "Upload %s  %d bytes  Zmodem  %d cps", file, 1000 + below(90000),
              200 + below(2000));
      break;
    case 9:
      append(out, "Chat Request: \"Is the swap meet list up to date?\"");
      break;
    case 10:
      append(out, "Sysop not available, page ended after 30 seconds");
      break;
    case 11:
      appendf(out, "Loaded DOOR: TRADEWARS 2002 (TW2002.EXE) node %d", node);
      break;
    case 12:
      // Goes back at most 29 from the latest number, so the result stays positive.
      appendf(out, "Deleted message #%d in Conf %d", message_ - below(30), 1 + below(6));
      break;
    case 13:
      append(out, "No Input for 5 minutes at the Main Menu");
      break;
    case 14:
      appendf(out, "Invalid Logon  password wrong for the user name given, try %d", 1 + below(3));
      break;
    case 15:
      append(out, "Call Time Limit reached, caller warned");
      break;
    // Takes 16 to 19, four values in 20, the same share as reading a message.
    default:
      appendf(out, "Security level %d, %d min left today, call %d of 5", 10 * (1 + below(9)),
              5 + below(85), 1 + below(5));
      break;
  }
}

void DayfileGenerator::ghost_line(int node, std::string& out) {
  Node& n = nodes_[static_cast<std::size_t>(node)];
  stamp(node, out);
  // Counts as in caller_line: a start of 3 to 12 gives 2 to 11 task lines and then the log-off.
  if (--n.steps_left <= 0) {
    const std::int64_t t = clock_ % 86400;
    appendf(out, "Logged off at %02d:%02d  Event done", static_cast<int>(t / 3600),
            static_cast<int>(t / 60 % 60));
    n.state = State::kIdle;
    return;
  }
  // A case a kind of line, alike on purpose (as above).
  switch (below(6)) {
    case 0:
      append(out, "Loaded QMAIL.EXE /PACK  (maintenance)");
      break;
    case 1:
      appendf(out, "External Event %d: copy USERS.ZIP to drive D:", 1 + below(9));
      break;
    case 2:
      appendf(out, "Deleted %d old backup sets", 1 + below(5));
      break;
    case 3:
      appendf(out, "Download FILES.ARC  from the hub, %d bytes", 1000 + below(90000));
      break;
    default:
      // The upper end runs from 2 to 6, so the range is never reversed.
      appendf(out, "Packing Conf %d through Conf %d", 1, 2 + below(5));
      break;
  }
}

}  // namespace tarnwick::bench
