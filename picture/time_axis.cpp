#include "picture/time_axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace seqlens::picture {

namespace {

constexpr int64_t AnyBar = std::numeric_limits<int64_t>::min();

}  // namespace

MeterMap::MeterMap(std::vector<MeterSegment> changes, int32_t ppqn) : MeterMap(ppqn) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const MeterSegment& a, const MeterSegment& b) { return a.bar < b.bar; });
    for (const MeterSegment& change : changes) add(change);
}

MeterMap::Unmoved MeterMap::add(const MeterSegment& change) {
    MeterSegment& last = segments_.back();
    if (change.bar > last.bar) {
        double start = last.startQuarter + static_cast<double>(change.bar - last.bar) * barQuarters(last);
        segments_.push_back({change.bar, change.numerator, change.denominator, start});
        return {AnyBar, change.bar};
    }
    if (change.bar == last.bar || segments_.size() == 1) {
        // The same bar (or a garbage bar before the first): the later signature holds.
        last.numerator = change.numerator;
        last.denominator = change.denominator;
        // Bars before the first meter's bar count back in its length.
        return segments_.size() == 1 ? Unmoved{last.bar, last.bar} : Unmoved{AnyBar, last.bar};
    }
    return {1, 0};
}

double MeterMap::barQuarters(const MeterSegment& s) const {
    if (ppqn_ <= 0) return std::max(s.numerator, 1);
    return std::max(s.numerator, 1) * ticksPerBeat(s.denominator, ppqn_) / ppqn_;
}

const MeterSegment& MeterMap::segmentOf(int64_t bar) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), bar,
                               [](int64_t b, const MeterSegment& s) { return b < s.bar; });
    return it == segments_.begin() ? segments_.front() : *(it - 1);
}

double MeterMap::barStart(int64_t bar) const {
    const MeterSegment& s = segmentOf(bar);
    return s.startQuarter + static_cast<double>(bar - s.bar) * barQuarters(s);
}

int64_t MeterMap::barAt(double q) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), q,
                               [](double x, const MeterSegment& s) { return x < s.startQuarter; });
    const MeterSegment& s = it == segments_.begin() ? segments_.front() : *(it - 1);
    double bars = std::floor((q - s.startQuarter) / barQuarters(s) + 1e-9);
    return s.bar + static_cast<int64_t>(std::clamp(bars, -1e15, 1e15));
}

// Seconds, frame label and the tick within the frame. Drop frame labels skip
// two numbers at each minute but every tenth, so they are counted back to
// frames first.
double secondsOf(const TimeStamp& t, const TimeBase& base) {
    if (base.framesPerSecond <= 0) return 0;
    const bool drop = base.framesPerSecond == 29;
    const int64_t nominalRate = drop ? 30 : base.framesPerSecond;
    int64_t frames = int64_t{std::max(t.bar, 0)} * nominalRate + std::max(t.beat, 0);
    if (drop) {
        int64_t minutes = std::max(t.bar, 0) / 60;
        frames -= 2 * (minutes - minutes / 10);
    }
    double sub = 0;
    if (base.ticksPerFrame > 0 && t.tick >= 0)
        sub = static_cast<double>(t.tick & TimeStamp::SubFrameMask) / base.ticksPerFrame;
    return (static_cast<double>(frames) + sub) / (drop ? 29.97 : static_cast<double>(base.framesPerSecond));
}

}  // namespace seqlens::picture
