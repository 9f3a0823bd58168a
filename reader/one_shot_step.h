// The memory of a one-shot reading: the events one step of the reading made
// (an event, with the RPN or NRPN group it completed, or a chunk header with
// those that follow it), held until the consumer has had them. Events that
// nothing refers to afterwards take their room in a small buffer that every
// step uses again, so a one-shot reading keeps no event it does not need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/event.h"
#include "reader/source.h"

namespace seqlens {

// Who ends a one-shot event: the source (it stays until the source goes),
// the step (after the consumer has had it) or the consumer, in whose room it
// was built.
enum class EventHolder : uint8_t { Source, Step, Consumer };

class OneShotStep {
public:
    explicit OneShotStep(EventConsumer& consumer) : consumer_(consumer) {}
    OneShotStep(const OneShotStep&) = delete;
    OneShotStep& operator=(const OneShotStep&) = delete;

    // Room for an event that lives only for this step; null when the buffer is full.
    void* transientRoom(size_t size, size_t alignment) {
        size_t at = (transientUsed_ + alignment - 1) & ~(alignment - 1);  // alignments are powers of two
        if (alignment > alignof(std::max_align_t) || at + size > sizeof transient_) return nullptr;
        transientUsed_ = at + size;
        return transient_ + at;
    }
    // Room the consumer offers to keep an event in; null when it keeps none.
    void* consumerRoom(size_t size, size_t alignment) { return consumer_.roomToKeep(size, alignment); }
    // An event of this step, in list order, where it stands and who ends it.
    // Most steps make one event: it takes the first place, the others follow
    // it in a list.
    void add(CMidiEvent* event, EventHolder holder, const EventPlace& place) {
        Stepped& stepped = first_.event ? another() : first_;
        stepped.event = event;
        stepped.holder = holder;
        // Field by field, as they were stored: one wide load of fields just
        // stored apart waits for the stores to reach the cache.
        stepped.place.chunk = place.chunk;
        stepped.place.ticks = place.ticks;
    }
    // Hands the events of the step to the consumer in list order and starts
    // the next step; false once the consumer has stopped the reading.
    // `handed` holds the place of the event the consumer is being handed. An
    // event the consumer would keep but does not get (the reading was
    // stopped) ends here.
    bool handToConsumer(EventPlace& handed) {
        if (!first_.event) {
            transientUsed_ = 0;
            return !stopped_;
        }
        hand(first_, handed);
        first_.event = nullptr;
        if (!events_.empty()) {
            for (const Stepped& stepped : events_) hand(stepped, handed);
            events_.clear();
        }
        transientUsed_ = 0;
        return !stopped_;
    }
    // The consumer stopped the reading (a cancelled run).
    bool stopped() const { return stopped_; }

private:
    EventConsumer& consumer_;
    bool stopped_ = false;
    struct Stepped {
        CMidiEvent* event = nullptr;
        EventHolder holder = EventHolder::Source;
        EventPlace place;
    };
    // Room for an event after the step's first.
    [[gnu::noinline]] Stepped& another() { return events_.emplace_back(); }
    void hand(const Stepped& stepped, EventPlace& handed) {
        handed.chunk = stepped.place.chunk;
        handed.ticks = stepped.place.ticks;
        if (stepped.holder == EventHolder::Consumer) {
            if (stopped_) stepped.event->~CMidiEvent();
            else if (!consumer_.keep(*stepped.event)) stopped_ = true;
            return;
        }
        if (!stopped_ && !consumer_.consume(*stepped.event)) stopped_ = true;
        if (stepped.holder == EventHolder::Step) stepped.event->~CMidiEvent();
    }
    Stepped first_;                // the step's first event (none: null)
    std::vector<Stepped> events_;  // those after it
    size_t transientUsed_ = 0;
    alignas(std::max_align_t) std::byte transient_[4096];
};

}  // namespace seqlens
