// The picture's time axis: where a time stamp lies in quarter notes (bar
// lines where the stamps put them), or in seconds on an SMPTE clock.
#pragma once

#include <cstdint>
#include <vector>

#include "core/source_context.h"

namespace seqlens::picture {

// The meter from one bar on, and the quarter note where that bar begins.
struct MeterSegment {
    int64_t bar;
    int32_t numerator;
    int32_t denominator;
    double startQuarter;
};

// Ticks of one beat of a meter with this denominator.
inline double ticksPerBeat(int32_t denominator, int32_t ppqn) {
    if (denominator == 1) return 4.0 * ppqn;
    if (denominator == 2) return 2.0 * ppqn;
    if (denominator == 8) return ppqn / 2;
    return ppqn;
}

// Bar lines where the time stamps put them: every time signature starts its
// meter at the first beat of the bar it stands in.
class MeterMap {
public:
    explicit MeterMap(int32_t ppqn) : ppqn_(ppqn) { segments_.push_back({1, 4, 4, 0}); }
    // Every change of a source, in any order: they hold in the order of their bars.
    MeterMap(std::vector<MeterSegment> changes, int32_t ppqn);

    // Takes a change that comes after the ones taken before it. Returns the
    // range of bars whose start it leaves where it was; a change whose bar
    // lies before the last one taken leaves none (the map of all changes
    // would put it in its place), so `from` > `to` then.
    struct Unmoved {
        int64_t from, to;
    };
    Unmoved add(const MeterSegment& change);

    double barQuarters(const MeterSegment& s) const;
    const MeterSegment& segmentOf(int64_t bar) const;
    double barStart(int64_t bar) const;
    // The bar in which quarter note `q` lies.
    int64_t barAt(double q) const;
    // Quarters from the start of its bar to a time stamp made under that meter.
    double withinBar(const TimeStamp& t, int32_t denominator) const {
        if (ppqn_ <= 0) return 0;
        return ((t.beat - 1) * ticksPerBeat(denominator, ppqn_) + t.tick) / ppqn_;
    }
    const std::vector<MeterSegment>& segments() const { return segments_; }

private:
    int32_t ppqn_;
    std::vector<MeterSegment> segments_;
};

// Seconds from the start of a stamp made on an SMPTE clock.
double secondsOf(const TimeStamp& t, const TimeBase& base);

}  // namespace seqlens::picture
