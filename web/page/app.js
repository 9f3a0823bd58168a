// The file tab: reads the chosen file in the worker with the chosen filters
// and shows the protocol, the summary and the picture; the downloads run the
// analysis once more, each reading the file again as seqlens-cli does.
'use strict';

// More lines than this are not kept for the view: the protocol is then
// offered as a download only.
const ViewLineLimit = 4000000;
const StoreKey = 'seqlens.choices';

const $ = (id) => document.getElementById(id);

// ---- the worker ------------------------------------------------------------

const worker = new Worker('worker.js');
let nextId = 1;
const pending = new Map();

worker.onmessage = (event) => {
  const message = event.data;
  const job = pending.get(message.id);
  if (!job) return;
  if (message.type === 'block') job.onBlock(new Uint8Array(message.bytes));
  else if (message.type === 'message') job.messages.push(message.text);
  else if (message.type === 'done') {
    pending.delete(message.id);
    job.resolve({ status: message.status, stopped: message.stopped, messages: job.messages });
  }
};

// Sends an op to the worker; resolves when it is done. `onBlock` takes the
// output as it comes.
function ask(op, fields, onBlock, transfer) {
  const id = nextId++;
  return new Promise((resolve) => {
    pending.set(id, { resolve, onBlock: onBlock || (() => {}), messages: [] });
    worker.postMessage({ id, op, ...fields }, transfer || []);
  });
}

// Output of a run: the protocol's bytes are the file's own (read as
// windows-1252, as a Western Windows editor shows them); the picture is UTF-8.
function collectText(encoding = 'windows-1252') {
  const parts = [];
  return {
    onBlock: (bytes) => parts.push(bytes),
    text: () => new TextDecoder(encoding).decode(joinBytes(parts)),
    blob: (type) => new Blob(parts, { type }),
  };
}

function joinBytes(parts) {
  let size = 0;
  for (const part of parts) size += part.length;
  const all = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    all.set(part, at);
    at += part.length;
  }
  return all;
}

// ---- the choices -----------------------------------------------------------

let choices = null;  // {kinds: [{name, caption, meta}], hex: [names]}
const state = {
  source: null,       // {name, path}
  ins: null,          // path in the module's file system
  effects: null,
  generation: 0,      // of the last run started: older runs drop their results
};

function savedChoices() {
  try {
    return JSON.parse(localStorage.getItem(StoreKey)) || {};
  } catch (error) {
    return {};
  }
}

function box(container, name, label, checked) {
  const wrapper = document.createElement('label');
  const input = document.createElement('input');
  input.type = 'checkbox';
  input.value = name;
  input.checked = checked;
  input.addEventListener('change', choicesChanged);
  wrapper.append(input, ` ${label}`);
  container.appendChild(wrapper);
}

function kindLabel(kind) {
  if (kind.name === 'sysex') return 'SysEx';
  if (kind.name === 'system') return 'System';
  return kind.caption || kind.name;
}

function buildChoices() {
  const saved = savedChoices();
  const has = (list, name, fallback) => (Array.isArray(list) ? list.includes(name) : fallback);
  for (const kind of choices.kinds) {
    const container = kind.meta ? $('meta-boxes') : $('event-boxes');
    box(container, kind.name, kindLabel(kind), has(kind.meta ? saved.meta : saved.events, kind.name, true));
  }
  for (let channel = 1; channel <= 16; channel++)
    box($('channel-boxes'), String(channel), String(channel), has(saved.channels, String(channel), true));
  for (const name of choices.hex) box($('hex-boxes'), name, name, has(saved.hex, name, false));
  $('summary-box').checked = saved.summary !== false;
  $('summary-box').addEventListener('change', choicesChanged);
  showCommand();
}

function checked(container) {
  return [...$(container).querySelectorAll('input:checked')].map((input) => input.value);
}

// The channels as seqlens-cli's list: ranges where they run on.
function channelList(numbers) {
  const parts = [];
  let i = 0;
  while (i < numbers.length) {
    let j = i;
    while (j + 1 < numbers.length && Number(numbers[j + 1]) === Number(numbers[j]) + 1) j++;
    parts.push(j > i ? `${numbers[i]}-${numbers[j]}` : numbers[i]);
    i = j + 1;
  }
  return parts.join(',');
}

// The filter words, as seqlens-cli takes them (-e, -c, -m, --hex, --no-summary).
function filterWords() {
  const events = checked('event-boxes');
  const meta = checked('meta-boxes');
  const channels = checked('channel-boxes');
  const allEvents = events.length === $('event-boxes').children.length;
  const allMeta = meta.length === $('meta-boxes').children.length;
  const words = {
    events: allEvents && allMeta ? 'all' : [...events, ...(meta.length ? ['meta'] : [])].join(',') || 'none',
    channels: channels.length === 16 ? 'all' : channelList(channels),
    meta: allMeta ? 'all' : meta.join(',') || 'none',
    hex: checked('hex-boxes').join(','),
    summary: $('summary-box').checked ? '1' : '0',
  };
  // No channel at all: the channel messages are left out by their kinds.
  if (!words.channels) {
    const channelKinds = new Set(['notes', 'aftertouch', 'control', 'program', 'pressure', 'pitchwheel']);
    words.events = [...events.filter((name) => !channelKinds.has(name)), ...(meta.length ? ['meta'] : [])].join(',') || 'none';
    words.channels = 'all';
  }
  return words;
}

function commandLine(words, name) {
  const args = ['seqlens-cli'];
  if (words.events !== 'all') args.push('-e', words.events);
  if (words.channels !== 'all') args.push('-c', words.channels);
  if (words.meta !== 'all') args.push('-m', words.meta);
  if (words.hex) args.push('--hex', words.hex);
  if (words.summary === '0') args.push('--no-summary');
  // The definitions by the names of the files the user chose.
  const base = (file) => file.slice(file.lastIndexOf('/') + 1);
  if (state.ins) args.push('-i', base(state.ins), '-d', $('definition').value || '0');
  if (state.effects) args.push('-x', base(state.effects), '--model', $('model').value || '0');
  args.push(name || 'SOURCE');
  return args.join(' ');
}

function showCommand() {
  $('command').textContent = commandLine(filterWords(), state.source && state.source.name);
}

function choicesChanged() {
  const store = {
    events: checked('event-boxes'), meta: checked('meta-boxes'), channels: checked('channel-boxes'),
    hex: checked('hex-boxes'), summary: $('summary-box').checked,
  };
  try {
    localStorage.setItem(StoreKey, JSON.stringify(store));
  } catch (error) { /* storage may be off: the choices then last as long as the page */ }
  showCommand();
  if (state.source) showProtocol();
}

// ---- a run -----------------------------------------------------------------

function request(mode, extra) {
  const fields = { mode, source: state.source.name, ...filterWords(), ...extra };
  if (state.ins) {
    fields.ins = state.ins;
    fields.definition = $('definition').value || '0';
  }
  if (state.effects) {
    fields.effects = state.effects;
    fields.model = $('model').value || '0';
  }
  return fields;
}

function run(mode, onBlock, extra, maxLines) {
  return ask('run', { request: request(mode, extra), cwd: '/source', maxLines: maxLines || 0 }, onBlock);
}

const view = new ProtocolView($('protocol'), $('protocol-height'), $('protocol-lines'));
window.seqlensView = view;  // for the browser tests

function showMessages(lines) {
  $('messages').textContent = lines.join('\n');
}

async function showProtocol() {
  const generation = ++state.generation;
  const lines = new ProtocolLines();
  // Timed from the file's choice when the run follows it (bench/page_bench.js).
  const started = state.openedAt ?? performance.now();
  state.openedAt = null;
  let firstShown = false;
  view.reset(lines);
  $('search-result').textContent = '';
  $('line-count').textContent = 'reading...';
  const result = await run('protocol', (bytes) => {
    lines.add(bytes);
    if (!firstShown && generation === state.generation) {
      firstShown = true;
      view.refresh();
      window.seqlensTimings = { firstLines: performance.now() - started };
    }
  }, {}, ViewLineLimit);
  if (generation !== state.generation) return;
  lines.finish();
  const messages = [...result.messages];
  if (result.stopped) {
    view.reset(new ProtocolLines());
    messages.push(`The protocol has more than ${ViewLineLimit.toLocaleString('en')} lines: too many to show here. ` +
                  'Download it with "Protocol (.txt)".');
    $('line-count').textContent = '';
  } else {
    view.refresh();
    $('line-count').textContent = `${lines.count.toLocaleString('en')} lines`;
  }
  showMessages(messages);
  document.body.dataset.state = 'shown';
  document.body.dataset.status = String(result.status);
  window.seqlensTimings = { ...(window.seqlensTimings || {}), allLines: performance.now() - started };
}

async function showSummary() {
  const text = collectText();
  await run('summary', text.onBlock);
  $('summary').textContent = text.text();
}

let zoom = 1;
async function showPicture() {
  const text = collectText('utf-8');
  const width = Math.max(800, Math.min(4000, Math.round($('picture').clientWidth || 1600)));
  await run('picture', text.onBlock, { width });
  const svg = text.text();
  const holder = $('picture');
  holder.replaceChildren();
  if (!svg) return;
  const parsed = new DOMParser().parseFromString(svg, 'image/svg+xml').documentElement;
  holder.appendChild(document.importNode(parsed, true));
  applyZoom();
}

function applyZoom() {
  const svg = $('picture').querySelector('svg');
  if (!svg) return;
  const width = Number(svg.getAttribute('width')), height = Number(svg.getAttribute('height'));
  svg.style.width = `${width * zoom}px`;
  svg.style.height = `${height * zoom}px`;
  $('zoom-reset').textContent = `${Math.round(zoom * 100)} %`;
}

// ---- files -----------------------------------------------------------------

const SourceExtensions = ['.mid', '.midi', '.kar', '.rmi', '.sty', '.prs', '.bcs', '.sst', '.pst', '.psc', '.syx'];

function put(path, buffer) {
  return ask('put', { path, bytes: buffer }, null, [buffer]);
}

async function openSource(name, buffer) {
  name = name.replace(/[\/\\]/g, '_');
  await put(`/source/${name}`, buffer);
  state.source = { name };
  $('source-name').textContent = name;
  for (const id of ['download-protocol', 'download-jsonl', 'download-picture']) $(id).disabled = false;
  showCommand();
  await showProtocol();
  await showSummary();
  await showPicture();
}

async function openNames(kind, name, buffer) {
  // Beside the source, so that the protocol's header names the file as the
  // user chose it, as seqlens-cli run in the file's folder does.
  const path = name.replace(/[\/\\]/g, '_');
  await put(`/source/${path}`, buffer);
  const list = collectText();
  const result = await ask('list', { kind, path: `/source/${path}` }, list.onBlock);
  const select = kind === 'ins' ? $('definition') : $('model');
  select.replaceChildren();
  if (result.status !== 0) {
    showMessages(result.messages);
    select.hidden = true;
    if (kind === 'ins') state.ins = null;
    else state.effects = null;
    return;
  }
  JSON.parse(list.text()).forEach((entry, index) => select.add(new Option(entry, String(index))));
  select.hidden = false;
  if (kind === 'ins') state.ins = path;
  else state.effects = path;
  choicesChanged();
}

async function openFile(file) {
  state.openedAt = performance.now();
  const lower = file.name.toLowerCase();
  const buffer = await file.arrayBuffer();
  if (lower.endsWith('.ins')) return openNames('ins', file.name, buffer);
  if (lower.endsWith('.4xg')) return openNames('effects', file.name, buffer);
  return openSource(file.name, buffer);
}

// ---- downloads -------------------------------------------------------------

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function downloadRun(mode, extra, type, suffix) {
  const parts = collectText();
  const result = await run(mode, parts.onBlock, extra);
  if (result.messages.length) showMessages(result.messages);
  download(parts.blob(type), state.source.name + suffix);
}

// ---- wiring ----------------------------------------------------------------

function wire() {
  $('source-input').addEventListener('change', (event) => event.target.files[0] && openFile(event.target.files[0]));
  $('ins-input').addEventListener('change', (event) => event.target.files[0] && openFile(event.target.files[0]));
  $('effects-input').addEventListener('change', (event) => event.target.files[0] && openFile(event.target.files[0]));
  $('definition').addEventListener('change', choicesChanged);
  $('model').addEventListener('change', choicesChanged);
  const drop = $('drop');
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const files = [...event.dataTransfer.files];
    // Definitions first, so that the source reads with them.
    files.sort((a, b) => Number(SourceExtensions.some((e) => a.name.toLowerCase().endsWith(e))) -
                         Number(SourceExtensions.some((e) => b.name.toLowerCase().endsWith(e))));
    for (const file of files) await openFile(file);
  });
  $('download-protocol').addEventListener('click', () =>
    downloadRun('protocol', { crlf: '1' }, 'text/plain', '.txt'));
  $('download-jsonl').addEventListener('click', () =>
    downloadRun('jsonl', {}, 'application/x-ndjson', '.jsonl'));
  $('download-picture').addEventListener('click', () =>
    downloadRun('picture', { width: 1600 }, 'image/svg+xml', '.svg'));
  const searchStep = (step) => {
    const found = view.search($('search').value, step);
    $('search-result').textContent = !$('search').value ? '' : found < 0 ? 'not found' : `line ${found + 1}`;
  };
  $('search').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') searchStep(event.shiftKey ? -1 : 1);
  });
  $('search').addEventListener('input', () => {
    view.current = -1;
    if (!$('search').value) searchStep(1);
  });
  $('search-next').addEventListener('click', () => searchStep(1));
  $('search-prev').addEventListener('click', () => searchStep(-1));
  $('zoom-in').addEventListener('click', () => { zoom = Math.min(8, zoom * 1.25); applyZoom(); });
  $('zoom-out').addEventListener('click', () => { zoom = Math.max(0.125, zoom / 1.25); applyZoom(); });
  $('zoom-reset').addEventListener('click', () => { zoom = 1; applyZoom(); });
  for (const tab of ['file', 'live']) {
    $(`tab-${tab}`).addEventListener('click', () => {
      for (const other of ['file', 'live']) {
        $(`tab-${other}`).classList.toggle('active', other === tab);
        $(`${other}-view`).hidden = other !== tab;
      }
      if (tab === 'live') SeqlensLive.open();
    });
  }
}

// The live tab's decoder: a session of the module's stream decoder in the worker.
SeqlensLive.decoder = {
  session: null,
  async feed(bytes, milliseconds, filters) {
    if (this.session === null) this.session = ask('live-open', {}).then((result) => result.status);
    const session = await this.session;
    const text = collectText();
    const buffer = bytes.slice().buffer;
    await ask('live-feed', { session, bytes: buffer, time: milliseconds * 1000, ...filters }, text.onBlock, [buffer]);
    return text.text();
  },
};

// index.html?file=NAME opens NAME from this page's own origin.
async function openFromAddress() {
  const name = new URLSearchParams(location.search).get('file');
  if (!name) return;
  const url = new URL(name, location.href);
  if (url.origin !== location.origin) {
    showMessages([`seqlens-cli: ${name}: only files of this page's own site can be opened`]);
    return;
  }
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
    await openSource(decodeURIComponent(url.pathname.split('/').pop()), await response.arrayBuffer());
  } catch (error) {
    showMessages([`seqlens-cli: ${name}: File could not be opened (${error.message})`]);
  }
}

async function start() {
  wire();
  const list = collectText();
  await ask('choices', {}, list.onBlock);
  choices = JSON.parse(list.text());
  buildChoices();
  document.body.dataset.ready = '1';
  await openFromAddress();
}

start();
