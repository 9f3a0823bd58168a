#include "cli/live_sequencer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef SEQLENS_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "core/text.h"

namespace seqlens::cli {

#ifdef SEQLENS_HAVE_ALSA

namespace {

constexpr const char* SequencerDevice = "/dev/snd/seq";

class AlsaSequencer final : public SequencerInput {
public:
    ~AlsaSequencer() override {
        if (parser_) snd_midi_event_free(parser_);
        if (seq_) snd_seq_close(seq_);
    }

    bool open(const std::string& port, std::string& why) {
        int err = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
        if (err < 0) {
            seq_ = nullptr;
            why = strFormat("the ALSA sequencer cannot be opened (%s)", snd_strerror(err));
            return false;
        }
        snd_seq_set_client_name(seq_, "seqlens");
        port_ = snd_seq_create_simple_port(seq_, "seqlens", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0) {
            why = strFormat("the ALSA sequencer port cannot be made (%s)", snd_strerror(port_));
            return false;
        }
        if (snd_midi_event_new(1024, &parser_) < 0) {
            why = "the ALSA event decoder cannot be made";
            return false;
        }
        snd_midi_event_no_status(parser_, 1);  // every status byte written out
        name_ = strFormat("ALSA sequencer port %d:%d \"seqlens\"", snd_seq_client_id(seq_), port_);
        if (!port.empty()) {
            snd_seq_addr_t source{};
            if (snd_seq_parse_address(seq_, &source, port.c_str()) < 0) {
                why = "no ALSA sequencer port " + port;
                return false;
            }
            if ((err = snd_seq_connect_from(seq_, port_, source.client, source.port)) < 0) {
                why = strFormat("ALSA sequencer port %s cannot be subscribed to (%s)", port.c_str(), snd_strerror(err));
                return false;
            }
            source_ = source;
            subscribed_ = true;
            name_ = strFormat("ALSA sequencer port %d:%d", source.client, source.port);
            // Told when ports go: the one subscribed to ends the run.
            snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        }
        pollfd descriptor{};
        if (snd_seq_poll_descriptors(seq_, &descriptor, 1, POLLIN) != 1) {
            why = "the ALSA sequencer gives no descriptor to wait on";
            return false;
        }
        fd_ = descriptor.fd;
        return true;
    }

    const std::string& name() const override { return name_; }
    int pollDescriptor() const override { return fd_; }
    int pending() override { return static_cast<int>(left_.size()) + snd_seq_event_input_pending(seq_, 1); }

    ssize_t read(uint8_t* out, size_t size, std::string& why) override {
        while (left_.size() < size) {
            snd_seq_event_t* event = nullptr;
            int got = snd_seq_event_input(seq_, &event);
            if (got == -ENOSPC) continue;  // the queue overran: what follows is read on
            if (got < 0 || !event) break;
            if (event->type == SND_SEQ_EVENT_PORT_EXIT || event->type == SND_SEQ_EVENT_CLIENT_EXIT) {
                const snd_seq_addr_t& gone = event->data.addr;
                if (subscribed_ && gone.client == source_.client &&
                    (event->type == SND_SEQ_EVENT_CLIENT_EXIT || gone.port == source_.port)) {
                    why = "the port went away";
                    errno = ENODEV;
                    return -1;
                }
                continue;
            }
            if (event->type == SND_SEQ_EVENT_SYSEX) {
                const auto* bytes = static_cast<const uint8_t*>(event->data.ext.ptr);
                left_.insert(left_.end(), bytes, bytes + event->data.ext.len);
                continue;
            }
            uint8_t bytes[16];
            long n = snd_midi_event_decode(parser_, bytes, sizeof bytes, event);
            if (n > 0) left_.insert(left_.end(), bytes, bytes + n);
        }
        size_t n = std::min(size, left_.size());
        std::memcpy(out, left_.data(), n);
        left_.erase(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(n));
        if (n == 0) errno = EAGAIN;
        return n == 0 ? -1 : static_cast<ssize_t>(n);
    }

private:
    snd_seq_t* seq_ = nullptr;
    snd_midi_event_t* parser_ = nullptr;
    int port_ = -1;
    int fd_ = -1;
    bool subscribed_ = false;
    snd_seq_addr_t source_{};
    std::string name_;
    std::vector<uint8_t> left_;
};

}  // namespace

bool sequencerAvailable() { return ::access(SequencerDevice, R_OK | W_OK) == 0; }

std::vector<std::string> sequencerPorts() {
    std::vector<std::string> ports;
    if (!sequencerAvailable()) return ports;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) return ports;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_malloc(&client);
    snd_seq_port_info_malloc(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        int id = snd_seq_client_info_get_client(client);
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            unsigned caps = snd_seq_port_info_get_capability(port);
            if ((caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) !=
                (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ))
                continue;
            ports.push_back(strFormat("%d:%d\t%s: %s", id, snd_seq_port_info_get_port(port),
                                      snd_seq_client_info_get_name(client), snd_seq_port_info_get_name(port)));
        }
    }
    snd_seq_port_info_free(port);
    snd_seq_client_info_free(client);
    snd_seq_close(seq);
    return ports;
}

std::unique_ptr<SequencerInput> openSequencer(const std::string& port, std::string& why) {
    if (!sequencerAvailable()) {
        why = "no ALSA sequencer on this machine (/dev/snd/seq is missing)";
        return nullptr;
    }
    auto sequencer = std::make_unique<AlsaSequencer>();
    if (!sequencer->open(port, why)) return nullptr;
    return sequencer;
}

#else

bool sequencerAvailable() { return false; }
std::vector<std::string> sequencerPorts() { return {}; }
std::unique_ptr<SequencerInput> openSequencer(const std::string&, std::string& why) {
    why = "this seqlens-cli was built without ALSA: name a raw MIDI device or a FIFO";
    return nullptr;
}

#endif

}  // namespace seqlens::cli
