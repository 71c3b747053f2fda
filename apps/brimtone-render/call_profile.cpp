/*
 * Records the CPU cycles of each INIT and PLAY call and turns the records into a text report, a
 * CSV table or an SVG chart. A CallProfile is the registered call observer for as long as it
 * lives: CallBegan appends a record, CallReturned completes it, and Finish completes one that is
 * still running at the end of the render. The report functions work from the records alone, so
 * they belong after Finish; they expect the calls in the order they began, with INIT, if called,
 * at the front.
 */
#include "call_profile.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace brimtone::render {
namespace {

constexpr size_t kSlowest = 10;

// Keeps at most 255 characters and cuts the rest, so text of unknown length, such as a title, is
// appended outside it. The attribute lets the compiler check the arguments against the format
// string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

int Width(const std::string& text) { return static_cast<int>(text.size()); }

// The budget must not be 0. The result may pass 100: 45000 cycles of a 30000 budget give 150.
double Share(uint64_t cycles, double budget) {
  return 100.0 * static_cast<double>(cycles) / budget;
}

// The value at rank ceil(p * n) of the sorted values (nearest rank).
uint64_t Percentile(const std::vector<uint64_t>& sorted, int percent) {
  // Adding 99 before the division rounds up: for 150 values and 99 percent, (14850 + 99) / 100 is
  // rank 149, index 148. For 4 values the median is rank 2, the lower of the middle two. The list
  // must hold at least one value.
  const size_t rank = (sorted.size() * static_cast<size_t>(percent) + 99) / 100;
  return sorted[std::max<size_t>(rank, 1) - 1];
}

// A round step for about five ticks up to `top`: 1, 2 or 5 times a power of ten.
double TickStep(double top) {
  // top must be above 0 for the logarithm. For a top of 33000, rough is 6600 and power 1000; 1000,
  // 2000 and 5000 are all too small, so the step is 10000.
  const double rough = top / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

// A count in at most five characters: 900, 30k, 1.5M, 12G.
std::string ShortCount(double value) {
  struct Unit {
    double size;
    const char* suffix;
  };
  // Largest unit first, so that 1500000 matches M and gives 1.5M before k is tried.
  for (const Unit unit : {Unit{1e9, "G"}, Unit{1e6, "M"}, Unit{1e3, "k"}}) {
    if (value >= unit.size) return Format("%.3g%s", value / unit.size, unit.suffix);
  }
  return Format("%.0f", value);
}

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  // Works byte by byte: the bytes of a multi-byte UTF-8 character are none of the four escaped
  // ones and pass unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

// There is one observer at a time, and the destructor clears it without looking whose it is, so
// the lives of two profiles must not overlap.
CallProfile::CallProfile() { SetCallObserver(this); }

CallProfile::~CallProfile() { SetCallObserver(nullptr); }

// The record starts with 0 cycles and as not returned. The start and deadline are kept beside it,
// since they are needed only until the call ends.
void CallProfile::CallBegan(int32_t call, uint64_t frame, uint32_t cycle, uint64_t start,
                            uint64_t deadline) {
  CallRecord record;
  record.call = call;
  record.frame = frame;
  record.startCycle = cycle;
  calls_.push_back(record);
  start_ = start;
  deadline_ = deadline;
  running_ = true;
}

void CallProfile::CallReturned(uint64_t end, bool late) {
  // With no call running there is nothing to complete; this also keeps back() off an empty list.
  if (!running_) return;
  CallRecord& record = calls_.back();
  record.cycles = end - start_;
  record.returned = true;
  record.overran = late;
  running_ = false;
}

void CallProfile::IrqTaken() {
  ++irqs_;
  if (running_) ++irqsInCalls_;
}

// The record stays marked as not returned, and counts as an overrun only if its deadline has been
// reached. A call begun at cycle 1000 with deadline 30000, in a render that ends at 20000, gets
// 19000 cycles and no overrun. A second Finish does nothing.
void CallProfile::Finish(uint64_t renderCycles) {
  if (!running_) return;
  CallRecord& record = calls_.back();
  record.cycles = renderCycles - start_;
  record.overran = renderCycles >= deadline_;
  running_ = false;
}

std::string ProfileText(const std::vector<CallRecord>& calls, double budget, bool frameBudget) {
  const char* const period = frameBudget ? "frame" : "play period";
  std::string text;
  std::vector<const CallRecord*> plays;
  std::vector<uint64_t> sorted;
  size_t overruns = 0;
  // INIT is kept out of the PLAY figures. A call cut off by the end of the render is listed and
  // may count as an overrun, but its cycles stay out of sorted, where they would distort the
  // spread.
  for (const CallRecord& record : calls) {
    if (record.call == 0) continue;
    plays.push_back(&record);
    if (record.returned) sorted.push_back(record.cycles);
    if (record.overran) ++overruns;
  }
  std::sort(sorted.begin(), sorted.end());
  const bool initCalled = !calls.empty() && calls.front().call == 0;

  // The summary's counts line up at the width of the longest of them.
  int cyclesWidth = 8, shareWidth = 6;
  // INIT and the slowest returned PLAY call are enough to measure, as no other value printed
  // through cyclesText is larger.
  auto widen = [&](uint64_t cycles) {
    cyclesWidth = std::max(cyclesWidth, Width(Format("%" PRIu64, cycles)));
    shareWidth = std::max(shareWidth, Width(Format("%.1f", Share(cycles, budget))));
  };
  if (initCalled) widen(calls.front().cycles);
  if (!sorted.empty()) widen(sorted.back());
  auto cyclesText = [&](uint64_t cycles) {
    return Format("%*" PRIu64 " cycles %*.1f%%", cyclesWidth, cycles, shareWidth,
                  Share(cycles, budget));
  };
  text += Format("Budget: %.7g cycles per call (one %s)\n", budget, period);
  if (!initCalled) {
    text += "INIT: not called\n";
  } else {
    const CallRecord& init = calls.front();
    text += "INIT:    " + cyclesText(init.cycles) +
            (init.returned ? "\n" : "  (had not returned when the render ended)\n");
  }
  text += Format("PLAY calls: %zu", plays.size());
  if (sorted.size() != plays.size()) text += Format(", %zu returned", sorted.size());
  text += "\n";
  // Percentile needs at least one value, so the spread is left out when no PLAY call returned.
  if (!sorted.empty()) {
    text += "  minimum " + cyclesText(sorted.front()) + "\n";
    text += "  median  " + cyclesText(Percentile(sorted, 50)) + "\n";
    text += "  99th %  " + cyclesText(Percentile(sorted, 99)) + "\n";
    text += "  maximum " + cyclesText(sorted.back()) + "\n";
  }
  for (const CallRecord* record : plays) {
    if (!record->returned) {
      text +=
          Format("  call %" PRId32 " (frame %" PRIu64 ") had not returned when the render ended\n",
                 record->call, record->frame);
    }
  }
  text += Format("PLAY calls that did not return within their %s: %zu\n", period, overruns);

  if (plays.empty()) return text;
  // Slowest first; among equals the earlier call.
  std::stable_sort(plays.begin(), plays.end(),
                   [](const CallRecord* a, const CallRecord* b) { return a->cycles > b->cycles; });
  text += "Slowest PLAY calls (trace one with --trace-from CALL --trace-to CALL):\n";
  // Each column as wide as its longest value, and never narrower than it is
  // for the usual values, so that columns stay apart however large they get.
  const size_t shown = std::min(kSlowest, plays.size());
  // All rows are built before any is printed, because the heading already needs the final widths.
  std::vector<std::array<std::string, 4>> rows;
  std::array<int, 4> widths = {10, 10, 10, 8};
  for (size_t i = 0; i < shown; ++i) {
    const CallRecord& record = *plays[i];
    rows.push_back({Format("%" PRId32, record.call), Format("%" PRIu64, record.frame),
                    Format("%" PRIu64, record.cycles),
                    Format("%.1f%%", Share(record.cycles, budget))});
    for (size_t column = 0; column < widths.size(); ++column) {
      // The 2 keeps a gap between columns: a cycle count of 9 digits widens its column from 10 to
      // 11.
      widths[column] = std::max(widths[column], Width(rows.back()[column]) + 2);
    }
  }
  const std::array<const char*, 4> headings = {"call", "frame", "cycles", "share"};
  for (size_t column = 0; column < widths.size(); ++column) {
    text += Format("%*s", widths[column], headings[column]);
  }
  text += "\n";
  for (size_t i = 0; i < shown; ++i) {
    const CallRecord& record = *plays[i];
    for (size_t column = 0; column < widths.size(); ++column) {
      text += Format("%*s", widths[column], rows[i][column].c_str());
    }
    // Tested first, because a call that did not return may also be marked as overrun.
    text += !record.returned ? "  did not return"
            : record.overran ? (frameBudget ? "  overran its frame" : "  overran its period")
                             : "";
    text += "\n";
  }
  return text;
}

std::string ProfileIrqText(uint64_t irqs, uint64_t irqsInCalls) {
  if (irqs == 0) return "";
  return Format("IRQs taken: %" PRIu64 ", %" PRIu64 " of them inside a call\n", irqs, irqsInCalls);
}

// INIT is included, as call 0. The fields are all numbers, so none needs quoting.
std::string ProfileCsv(const std::vector<CallRecord>& calls) {
  std::string csv = "call,frame,start_cycle,cycles,returned\n";
  for (const CallRecord& record : calls) {
    csv += Format("%" PRId32 ",%" PRIu64 ",%" PRIu32 ",%" PRIu64 ",%d\n", record.call, record.frame,
                  record.startCycle, record.cycles, record.returned ? 1 : 0);
  }
  return csv;
}

std::string ProfileSvg(const std::vector<CallRecord>& calls, double budget,
                       const std::string& title) {
  // The plot is 900 - 70 - 20 = 810 wide and 360 - 40 - 50 = 270 high, which allows 1620 points.
  constexpr int kWidth = 900, kHeight = 360, kLeft = 70, kRight = 20, kTop = 40, kBottom = 50;
  constexpr int kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;
  // At most two points per unit of width, each the slowest of its calls, so
  // that a long render stays a picture a browser opens at once.
  constexpr size_t kMostPoints = 2 * kPlotWidth;
  const size_t points = std::min(calls.size(), kMostPoints);
  struct Point {
    uint64_t cycles = 0;
    bool overran = false;
  };
  std::vector<Point> shown(points);
  for (size_t i = 0; i < calls.size(); ++i) {
    // Spreads the calls evenly over the points: with 3240 calls, calls 0 and 1 share point 0. With
    // 1620 or fewer, each call has its own point. Without calls the loop does not run, so nothing
    // is divided by 0.
    Point& point = shown[i * points / calls.size()];
    point.cycles = std::max(point.cycles, calls[i].cycles);
    point.overran = point.overran || calls[i].overran;
  }
  // Starting from the budget keeps its line inside the plot even when every call is far below it.
  double most = budget;
  for (const Point& point : shown) most = std::max(most, static_cast<double>(point.cycles));
  const double top = most * 1.1;
  // Each point sits in the middle of its slot: the first of 10 is at 70 + 810 * 0.05 = 110.5.
  auto x = [&](size_t i) {
    return kLeft + kPlotWidth * (static_cast<double>(i) + 0.5) / static_cast<double>(points);
  };
  // SVG's y grows downwards, so 0 cycles lie at 310, the foot of the plot, and top at 40.
  auto y = [&](double cycles) { return kTop + kPlotHeight * (1.0 - cycles / top); };

  std::string svg = Format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
      "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"12\">\n",
      kWidth, kHeight, kWidth, kHeight);
  svg += "<title>" + XmlEscaped(title) + "</title>\n";
  svg += Format("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", kWidth, kHeight);
  svg +=
      Format("<text x=\"%d\" y=\"24\" font-size=\"14\">", kLeft) + XmlEscaped(title) + "</text>\n";
  svg += Format(
      "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n"
      "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n",
      kLeft, kTop, kLeft, kTop + kPlotHeight, kLeft, kTop + kPlotHeight, kLeft + kPlotWidth,
      kTop + kPlotHeight);
  // The calls as one line; those that overran their frame marked in red.
  svg += "<polyline id=\"calls\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1\" points=\"";
  for (size_t i = 0; i < points; ++i) {
    svg += Format("%s%.1f,%.1f", i ? " " : "", x(i), y(static_cast<double>(shown[i].cycles)));
  }
  svg += "\"/>\n";
  // Drawn after the line, so that the marks lie over it.
  for (size_t i = 0; i < points; ++i) {
    if (shown[i].overran) {
      svg += Format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"#c02020\"/>\n", x(i),
                    y(static_cast<double>(shown[i].cycles)));
    }
  }
  svg += Format(
      "<line id=\"budget\" x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#c02020\" "
      "stroke-dasharray=\"6 4\"/>\n",
      kLeft, y(budget), kLeft + kPlotWidth, y(budget));
  svg += Format("<text x=\"%d\" y=\"%.1f\" fill=\"#c02020\">budget %.7g</text>\n", kLeft + 4,
                y(budget) - 4, budget);
  // The y-axis ticks at round steps, their labels short enough to end well
  // right of the axis title.
  const double step = TickStep(top);
  svg += "<g id=\"y-ticks\">\n";
  // Multiplying anew for each tick keeps rounding errors from adding up as a running sum would.
  for (int i = 0; i * step <= top; ++i) {
    const double at = y(i * step);
    svg += Format("<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"black\"/>\n",
                  kLeft - 5, at, kLeft, at);
    svg += Format("<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", kLeft - 8, at + 4,
                  ShortCount(i * step).c_str());
  }
  svg += "</g>\n";
  // The label gives the number of records, INIT among them, even where several share a point.
  svg +=
      Format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">call (0 is INIT, %zu calls)</text>\n",
             kLeft + kPlotWidth / 2, kHeight - 15, calls.size());
  svg += Format(
      "<text x=\"18\" y=\"%d\" transform=\"rotate(-90 18 %d)\" "
      "text-anchor=\"middle\">CPU cycles</text>\n",
      kTop + kPlotHeight / 2, kTop + kPlotHeight / 2);
  svg += "</svg>\n";
  return svg;
}

}  // namespace brimtone::render
