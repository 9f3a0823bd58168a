// The live tab: messages from a MIDI input through Web MIDI, each turned into
// its protocol line by the module's stream decoder (the live filters applied
// there: clock and active sensing hidden unless asked for, messages ignored
// by their first bytes), and the messages received saved as a Standard MIDI
// File.
//
// What it needs from the rest of the page is one small interface, the
// decoder: feed(bytes, milliseconds, filters) resolves to the lines (text)
// of the messages those bytes end; the pieces may split a message anywhere.
'use strict';

// Joins what the inputs deliver into whole messages: a SysEx message may come
// in pieces over several callbacks, and real-time bytes (clock, active
// sensing) may come between its pieces.
class MessageJoiner {
  constructor(onMessage) {
    this.onMessage = onMessage;
    this.sysex = null;
  }

  take(data, time) {
    let start = 0;
    for (let i = 0; i < data.length; i++) {
      const byte = data[i];
      if (byte >= 0xF8) {                       // real time: a message of its own, anywhere
        this.flushPlain(data, start, i, time);
        this.onMessage(Uint8Array.of(byte), time);
        start = i + 1;
      } else if (this.sysex) {
        if (byte === 0xF7) {
          this.sysex.push(...data.subarray(start, i + 1));
          this.onMessage(Uint8Array.from(this.sysex), time);
          this.sysex = null;
          start = i + 1;
        } else if (byte >= 0x80) {              // a status byte ends an unfinished SysEx
          this.sysex.push(...data.subarray(start, i));
          this.onMessage(Uint8Array.from(this.sysex), time);
          this.sysex = null;
          start = i;
          i--;
        }
      } else if (byte === 0xF0) {
        this.flushPlain(data, start, i, time);
        this.sysex = [];
        start = i;
      }
    }
    if (this.sysex) this.sysex.push(...data.subarray(start));
    else this.flushPlain(data, start, data.length, time);
  }

  flushPlain(data, start, end, time) {
    if (end > start) this.onMessage(data.slice(start, end), time);
  }
}

// A Standard MIDI File (format 0, 480 ticks a quarter at 120 beats a minute)
// of messages with their times in milliseconds.
function standardMidiFile(messages) {
  const track = [];
  const varLength = (value) => {
    const bytes = [value & 0x7F];
    while ((value >>= 7) > 0) bytes.unshift((value & 0x7F) | 0x80);
    track.push(...bytes);
  };
  let last = messages.length ? messages[0].time : 0;
  for (const { bytes, time } of messages) {
    const ticks = Math.max(0, Math.round((time - last) * 0.96));
    last += ticks / 0.96;
    if (bytes[0] === 0xF0) {
      varLength(ticks);
      track.push(0xF0);
      varLength(bytes.length - 1);
      track.push(...bytes.subarray(1));
    } else if (bytes[0] < 0xF0) {
      varLength(ticks);
      track.push(...bytes);
    }                                            // system messages have no place in a file
  }
  track.push(0x00, 0xFF, 0x2F, 0x00);
  const header = [0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0];
  const length = track.length;
  return new Uint8Array([...header, 0x4D, 0x54, 0x72, 0x6B,
    (length >>> 24) & 255, (length >>> 16) & 255, (length >>> 8) & 255, length & 255, ...track]);
}

const SeqlensLive = {
  decoder: null,  // set by app.js: the module's stream decoder in the worker
  access: null,
  input: null,
  recorded: [],
  opened: false,
  lineCount: 0,

  $(id) { return document.getElementById(id); },

  async open() {
    if (this.opened) return;
    this.opened = true;
    this.$('live-clear').addEventListener('click', () => {
      this.$('live-lines').textContent = '';
      this.recorded = [];
      this.$('live-record').disabled = true;
    });
    this.$('live-record').addEventListener('click', () => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([standardMidiFile(this.recorded)], { type: 'audio/midi' }));
      link.download = 'live.mid';
      link.click();
    });
    this.$('live-start').addEventListener('click', () => this.listen(this.$('live-input').value));
    if (!navigator.requestMIDIAccess) {
      this.unavailable('This browser has no Web MIDI. The Live tab works in Chrome, Edge and Opera, ' +
                       'and in Firefox with its site permission add-on; Safari has no Web MIDI.');
      return;
    }
    try {
      this.access = await navigator.requestMIDIAccess({ sysex: true });
    } catch (error) {
      this.unavailable(`MIDI access was refused (${error.message || error}): the Live tab needs it, with SysEx.`);
      return;
    }
    this.access.onstatechange = () => this.listInputs();
    this.listInputs();
  },

  unavailable(text) {
    const box = this.$('live-unavailable');
    box.textContent = text;
    box.hidden = false;
    for (const id of ['live-input', 'live-start']) this.$(id).disabled = true;
  },

  listInputs() {
    const select = this.$('live-input');
    const chosen = select.value;
    select.replaceChildren();
    for (const input of this.access.inputs.values()) select.add(new Option(input.name || input.id, input.id));
    if (chosen) select.value = chosen;
    if (!this.input && select.options.length === 1) this.listen(select.value);
  },

  listen(id) {
    if (!this.access || !id) return;
    if (this.input) this.input.onmidimessage = null;
    this.input = this.access.inputs.get(id);
    if (!this.input) return;
    const joiner = new MessageJoiner((bytes, time) => this.record(bytes, time));
    this.input.onmidimessage = (event) => {
      joiner.take(event.data, event.timeStamp);
      this.decode(event.data, event.timeStamp);
    };
    this.$('live-status').textContent = `Listening to ${this.input.name || id}`;
  },

  record(bytes, time) {
    if (bytes[0] >= 0xF8) return;                // real time has no place in the file
    this.recorded.push({ bytes, time });
    this.$('live-record').disabled = false;
  },

  async decode(bytes, time) {
    const filters = { showClock: this.$('live-show-clock').checked, ignore: this.$('live-ignore').value };
    const text = await this.decoder.feed(Uint8Array.from(bytes), time, filters);
    if (!text) return;
    const out = this.$('live-lines');
    const atEnd = out.scrollTop + out.clientHeight >= out.scrollHeight - 4;
    out.append(text);
    if (atEnd) out.scrollTop = out.scrollHeight;
  },
};
