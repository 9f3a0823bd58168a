// The page in Debian's headless Chromium, driven by playwright-core, served
// from 127.0.0.1 by a small server of this test: a corpus file through the
// file input, its protocol download against seqlens-cli, a filter change
// against the command line the page names, the summary and the picture, a
// truncated file's message, a file dropped on the page, a million lines
// scrolled to their end, a protocol too long to show offered as a download,
// the .ins and .4xg pickers against the command line the page names, the
// live tab with a fake Web MIDI input and its recording saved as a MIDI file,
// a browser without Web MIDI, and no request beyond the page's origin.
//   node page_test.js SITE_DIR NATIVE_CLI OUT_DIR
// The corpus is served from its own folder; without it those cases skip.
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { chromium } = require('playwright-core');

const [siteDir, nativeCli, outDir] = process.argv.slice(2).map((arg) => path.resolve(arg));
const root = path.resolve(__dirname, '../..');
const corpus = [process.env.SEQLENS_CORPUS, path.join(root, '../shared/corpus'), path.join(root, '../../shared/corpus')]
  .find((dir) => dir && fs.existsSync(dir));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'seqlens-page-'));

// ---- files the test makes ----------------------------------------------------

function varLength(value) {
  const bytes = [value & 0x7F];
  while ((value >>= 7) > 0) bytes.unshift((value & 0x7F) | 0x80);
  return bytes;
}

function smf(trackBytes, declaredLength) {
  const length = declaredLength ?? trackBytes.length;
  return Buffer.from([0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
    0x4D, 0x54, 0x72, 0x6B, (length >>> 24) & 255, (length >>> 16) & 255, (length >>> 8) & 255, length & 255,
    ...trackBytes]);
}

// Notes on four channels, `count` messages in all (a line each).
function manyNotes(count) {
  const track = [];
  for (let i = 0; i < count / 2; i++) {
    const channel = i & 3, key = 36 + (i % 48);
    track.push(...varLength(i % 3 === 0 ? 0 : 30), 0x90 | channel, key, 100, 0, 0x80 | channel, key, 0);
  }
  track.push(0, 0xFF, 0x2F, 0);
  return smf(track);
}

const truncated = smf([0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0xFF, 0x03, 40, 0x41, 0x42], 60);

// ---- the server ------------------------------------------------------------

const made = { '/made/million.mid': manyNotes(1000000), '/made/cut.mid': truncated };
// More lines than the page shows (app.js, ViewLineLimit).
const tooMany = () => manyNotes(4000100);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

function serve(request, response) {
  const url = new URL(request.url, 'http://127.0.0.1');
  let file = null;
  if (made[url.pathname]) {
    response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    return response.end(made[url.pathname]);
  }
  if (url.pathname.startsWith('/corpus/') && corpus) file = path.join(corpus, decodeURIComponent(url.pathname.slice(8)));
  else file = path.join(siteDir, url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname));
  const base = url.pathname.startsWith('/corpus/') ? corpus : siteDir;
  if (!file || !path.resolve(file).startsWith(path.resolve(base)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    response.writeHead(404);
    return response.end();
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
}

// ---- the fake Web MIDI input -----------------------------------------------

// Installed before the page's scripts: one input whose messages the test sends.
function fakeMidi() {
  const listeners = [];
  const input = {
    id: 'fake-1', name: 'Fake Keyboard', type: 'input', state: 'connected',
    set onmidimessage(handler) { listeners[0] = handler; },
    get onmidimessage() { return listeners[0]; },
  };
  const access = { inputs: new Map([[input.id, input]]), outputs: new Map(), sysexEnabled: true, onstatechange: null };
  navigator.requestMIDIAccess = async () => access;
  window.fakeMidiSend = (bytes) => {
    if (listeners[0]) listeners[0]({ data: Uint8Array.from(bytes), timeStamp: performance.now() });
  };
}

// ---- the cases -------------------------------------------------------------

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push([name, 'ok']);
    console.log(`ok      ${name}`);
  } catch (error) {
    results.push([name, 'FAILED']);
    console.log(`FAILED  ${name}\n${error.stack || error}`);
  }
}

function nativeRun(args, cwd) {
  const run = spawnSync(nativeCli, args, { cwd, maxBuffer: 1 << 30 });
  return { out: run.stdout, err: run.stderr.toString('latin1'), status: run.status };
}

async function shownText(page) {
  return page.evaluate(() => {
    const lines = window.seqlensView.lines;
    const all = [];
    for (let n = 0; n < lines.count; n++) all.push(lines.line(n));
    return all.length ? all.join('\n') + '\n' : '';
  });
}

async function openThroughInput(page, file) {
  await page.evaluate(() => { document.body.dataset.state = ''; });
  await page.setInputFiles('#source-input', file);
  await page.waitForFunction(() => document.body.dataset.state === 'shown', null, { timeout: 120000 });
}

async function main() {
  const server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'seqlens-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.SEQLENS_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1366, height: 900 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const requests = [];
  context.on('request', (request) => requests.push(request.url()));
  await context.addInitScript(fakeMidi);
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 60000 });

  const sample = corpus && ['test-midi-files', 'keyboard-files']
    .flatMap((dir) => fs.readdirSync(path.join(corpus, dir)).sort().map((name) => path.join(corpus, dir, name)))
    .find((file) => /\.(mid|sty)$/i.test(file) && nativeRun([path.basename(file)], path.dirname(file)).status === 0 &&
                    fs.statSync(file).size > 2000);

  await check('a corpus file through the file input downloads the protocol seqlens-cli -o writes', async () => {
    if (!sample) return console.log('        (no corpus: skipped)');
    await openThroughInput(page, sample);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-protocol')]);
    const got = fs.readFileSync(await download.path());
    const expected = path.join(work, 'expected.txt');
    execFileSync(nativeCli, ['-o', expected, path.basename(sample)], { cwd: path.dirname(sample) });
    assert.ok(got.equals(fs.readFileSync(expected)), `download differs from seqlens-cli -o (${got.length} bytes)`);
    assert.ok(got.includes('\r\n'), 'lines end in CR LF');
  });

  await check('the summary and the picture appear', async () => {
    if (!sample) return console.log('        (no corpus: skipped)');
    await page.waitForFunction(() => document.getElementById('summary').textContent.length > 20 &&
                                     document.querySelectorAll('#picture svg rect').length > 10, null, { timeout: 60000 });
    const summary = await page.textContent('#summary');
    const native = nativeRun([path.basename(sample)], path.dirname(sample)).out.toString('latin1');
    assert.ok(native.includes(summary.trim().split('\n')[0]), `summary "${summary.slice(0, 80)}" is not the protocol's`);
  });

  await check('a filter change shows the lines of the command line the page names', async () => {
    if (!sample) return console.log('        (no corpus: skipped)');
    const before = await shownText(page);
    // Everything but notes and program changes, channels 1 to 4, no meta kinds but tempo, SysEx in hex.
    await page.evaluate(() => {
      const set = (container, wanted) => {
        for (const input of document.querySelectorAll(`#${container} input`)) input.checked = wanted(input.value);
      };
      set('event-boxes', (name) => name === 'notes' || name === 'program' || name === 'sysex');
      set('channel-boxes', (number) => Number(number) <= 4);
      set('meta-boxes', (name) => name === 'tempo');
      set('hex-boxes', (name) => name === 'sysex');
      document.body.dataset.state = '';
      document.querySelector('#summary-box').dispatchEvent(new Event('change'));
    });
    await page.waitForFunction(() => document.body.dataset.state === 'shown');
    const command = (await page.textContent('#command')).trim().split(' ');
    assert.strictEqual(command[0], 'seqlens-cli');
    const native = nativeRun(command.slice(1), path.dirname(sample)).out.toString('latin1');
    const shown = await shownText(page);
    assert.notStrictEqual(shown, before, 'the lines did not change');
    assert.strictEqual(shown, native, `lines differ from ${command.join(' ')}`);
  });

  await check('an .ins and a .4xg chosen in their pickers name the lines the command line names', async () => {
    if (!sample) return console.log('        (no corpus: skipped)');
    const ins = path.join(corpus, 'keyboard-files', 'JJazzLabSoundFontSynth_XG.ins');
    const effects = path.join(root, 'fuzz', 'effects.4xg');
    const before = await shownText(page);
    for (const [input, file, select] of [['#ins-input', ins, '#definition'], ['#effects-input', effects, '#model']]) {
      await page.evaluate(() => { document.body.dataset.state = ''; });
      await page.setInputFiles(input, file);
      await page.waitForFunction((id) => !document.querySelector(id).hidden && document.body.dataset.state === 'shown',
                                 select, { timeout: 120000 });
    }
    assert.ok(await page.$$eval('#definition option', (options) => options.length) > 0, 'no definitions listed');
    const command = (await page.textContent('#command')).trim().split(' ');
    assert.ok(command.includes(path.basename(ins)) && command.includes(path.basename(effects)), command.join(' '));
    // The page names the files as the user chose them: seqlens-cli runs in a
    // folder that holds all three.
    const folder = fs.mkdtempSync(path.join(work, 'names-'));
    for (const file of [sample, ins, effects]) fs.copyFileSync(file, path.join(folder, path.basename(file)));
    const native = nativeRun(command.slice(1), folder);
    assert.strictEqual(native.status, 0, native.err);
    const shown = await shownText(page);
    assert.strictEqual(shown, native.out.toString('latin1'), `lines differ from ${command.join(' ')}`);
    assert.notStrictEqual(shown, before, 'the definition changed no line');
    // Without them again, for the cases that follow.
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1');
  });

  await check('the choices are remembered', async () => {
    // Chosen here: the filter case before needs the corpus, and without it
    // nothing was chosen yet.
    await page.evaluate(() => {
      for (const input of document.querySelectorAll('#event-boxes input'))
        input.checked = ['notes', 'program', 'sysex'].includes(input.value);
      for (const input of document.querySelectorAll('#channel-boxes input')) input.checked = Number(input.value) <= 4;
      document.querySelector('#summary-box').dispatchEvent(new Event('change'));
    });
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1');
    const events = await page.$$eval('#event-boxes input:checked', (inputs) => inputs.map((input) => input.value));
    assert.deepStrictEqual(events.sort(), ['notes', 'program', 'sysex']);
    const channels = await page.$$eval('#channel-boxes input:checked', (inputs) => inputs.map((input) => input.value));
    assert.deepStrictEqual(channels.map(Number).sort((a, b) => a - b), [1, 2, 3, 4]);
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1');
  });

  await check('a truncated file shows what seqlens-cli says', async () => {
    const file = path.join(work, 'cut.mid');
    fs.writeFileSync(file, truncated);
    await openThroughInput(page, file);
    const native = nativeRun(['cut.mid'], work);
    assert.strictEqual(native.status, 1);
    const shown = await page.textContent('#messages');
    assert.strictEqual(shown.trim(), native.err.trim());
  });

  await check('a file dropped on the page is read as one chosen through the input', async () => {
    await page.evaluate(() => { document.body.dataset.state = ''; document.getElementById('messages').textContent = ''; });
    const dropped = await page.evaluateHandle((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.mid'));
      return transfer;
    }, [...truncated]);
    await page.dispatchEvent('body', 'drop', { dataTransfer: dropped });
    await page.waitForFunction(() => document.body.dataset.state === 'shown', null, { timeout: 60000 });
    const file = path.join(work, 'dropped.mid');
    fs.writeFileSync(file, truncated);
    const command = (await page.textContent('#command')).trim().split(' ');
    assert.strictEqual(command[command.length - 1], 'dropped.mid');
    const native = nativeRun(command.slice(1), work);
    assert.strictEqual((await page.textContent('#messages')).trim(), native.err.trim());
    assert.strictEqual(await shownText(page), native.out.toString('latin1'));
  });

  await check('index.html?file= opens a file of the same origin', async () => {
    await page.goto(`${origin}/index.html?file=/made/cut.mid`);
    await page.waitForFunction(() => document.body.dataset.state === 'shown', null, { timeout: 60000 });
    assert.match(await page.textContent('#messages'), /cut\.mid: .*truncated/);
  });

  await check('a protocol of a million lines scrolls to its last line', async () => {
    const file = path.join(work, 'million.mid');
    fs.writeFileSync(file, made['/made/million.mid']);
    await openThroughInput(page, file);
    const count = await page.evaluate(() => window.seqlensView.lines.count);
    assert.ok(count >= 1000000, `${count} lines`);
    const inDom = await page.$$eval('#protocol-lines span', (rows) => rows.length);
    assert.ok(inDom < 200, `${inDom} lines in the page`);
    await page.evaluate(() => { const s = document.getElementById('protocol'); s.scrollTop = s.scrollHeight; });
    await page.waitForFunction((total) => {
      const rows = document.querySelectorAll('#protocol-lines span');
      return rows.length && rows[rows.length - 1].dataset.line === String(total);
    }, count, { timeout: 10000 });
    const last = await page.$$eval('#protocol-lines span', (rows) => rows[rows.length - 1].textContent);
    const native = nativeRun(['million.mid'], work).out.toString('latin1').trimEnd().split('\n');
    assert.strictEqual(native.length, count);
    assert.strictEqual(last, native[native.length - 1]);
    // Search finds a line near the end and brings it into sight.
    await page.fill('#search', 'Note Off');
    await page.press('#search', 'Enter');
    await page.waitForFunction(() => document.querySelector('#protocol-lines mark'));
  });

  await check('a protocol too long to show is offered as a download, whole', async () => {
    const file = path.join(work, 'too-many.mid');
    fs.writeFileSync(file, tooMany());
    await openThroughInput(page, file);
    assert.strictEqual(await page.evaluate(() => window.seqlensView.lines.count), 0);
    assert.match(await page.textContent('#messages'), /more than 4,000,000 lines: too many to show here/);
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 300000 }),
                                          page.click('#download-protocol')]);
    const got = fs.readFileSync(await download.path());
    const expected = path.join(work, 'too-many.txt');
    execFileSync(nativeCli, ['-o', expected, 'too-many.mid'], { cwd: work });
    assert.ok(got.equals(fs.readFileSync(expected)), `download differs from seqlens-cli -o (${got.length} bytes)`);
    fs.rmSync(expected);
  });

  await check('live: a fake MIDI input gives the decoded lines, clock hidden', async () => {
    await page.click('#tab-live');
    await page.waitForFunction(() => document.getElementById('live-status').textContent.includes('Listening'));
    await page.evaluate(() => {
      window.fakeMidiSend([0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7]);  // XG System On
      window.fakeMidiSend([0xF8, 0xF8]);
      window.fakeMidiSend([0x90, 0x3C, 0x64]);
      window.fakeMidiSend([0xF0, 0x43, 0x10, 0x4C, 0x08, 0x00]);                    // a part's volume, in two pieces
      window.fakeMidiSend([0xF8]);
      window.fakeMidiSend([0x0B, 0x64, 0xF7]);
      window.fakeMidiSend([0xFE]);
    });
    await page.waitForFunction(() => document.getElementById('live-lines').textContent.trim().split('\n').length >= 3);
    await page.waitForTimeout(500);  // anything more (a clock line) would come now
    const lines = (await page.textContent('#live-lines')).trim().split('\n');
    // The lines a MIDI file with the same messages shows, after the time column.
    const file = path.join(work, 'live.mid');
    fs.writeFileSync(file, smf([0, 0xF0, 8, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7, 0, 0x90, 0x3C, 0x64,
                                0, 0xF0, 8, 0x43, 0x10, 0x4C, 0x08, 0x00, 0x0B, 0x64, 0xF7, 0, 0xFF, 0x2F, 0]));
    const native = nativeRun(['-e', 'notes,sysex', '-m', 'none', '--no-summary', 'live.mid'], work).out
      .toString('latin1').split('\n').filter((line) => /^\d\d\d:/.test(line));
    const body = (line) => line.split('\t').slice(1).join('\t');
    assert.deepStrictEqual(lines.map(body), native.map(body), lines.join(' | '));
    assert.match(lines[0], /XG System On/);
    assert.ok(!lines.some((line) => /clock|Active Sens/i.test(line)), 'clock or active sensing shown');
    await page.screenshot({ path: path.join(outDir, 'web-page-live.png') });
    await page.click('#tab-file');
  });

  await check('live: "Save as .mid" keeps what was heard as a MIDI file with the same lines', async () => {
    await page.click('#tab-live');
    const live = (await page.textContent('#live-lines')).trim().split('\n');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#live-record')]);
    const file = path.join(work, 'saved.mid');
    fs.copyFileSync(await download.path(), file);
    const native = nativeRun(['-e', 'notes,sysex', '-m', 'none', '--no-summary', 'saved.mid'], work);
    assert.strictEqual(native.status, 0, native.err);
    const body = (line) => line.split('\t').slice(1).join('\t');
    const lines = native.out.toString('latin1').split('\n').filter((line) => /^\d\d\d:/.test(line));
    assert.deepStrictEqual(lines.map(body), live.map(body));
    await page.click('#tab-file');
  });

  await check('without Web MIDI the live tab says so and the file tab works', async () => {
    const plain = await context.newPage();
    await plain.addInitScript(() => { delete Navigator.prototype.requestMIDIAccess; delete navigator.requestMIDIAccess; });
    const errors = [];
    plain.on('pageerror', (error) => errors.push(String(error)));
    await plain.goto(`${origin}/index.html?file=/made/cut.mid`);
    await plain.waitForFunction(() => document.body.dataset.state === 'shown', null, { timeout: 60000 });
    await plain.click('#tab-live');
    await plain.waitForFunction(() => !document.getElementById('live-unavailable').hidden);
    assert.match(await plain.textContent('#live-unavailable'), /no Web MIDI/);
    assert.ok(await plain.$eval('#live-start', (button) => button.disabled), 'Listen is offered');
    assert.match(await plain.textContent('#messages'), /cut\.mid: .*truncated/);
    assert.deepStrictEqual(errors, []);
    await plain.close();
  });

  await check('the page asked nothing beyond its own origin and raised no error', async () => {
    const outside = requests.filter((url) => !url.startsWith(origin + '/') && !/^(data|blob):/.test(url));
    assert.deepStrictEqual(outside, []);
    assert.deepStrictEqual(pageErrors, []);
  });

  if (sample) {
    await openThroughInput(page, sample);
    await page.screenshot({ path: path.join(outDir, 'web-page.png'), fullPage: true });
  }
  await context.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(work, { recursive: true, force: true });
  const failed = results.filter(([, result]) => result !== 'ok').length;
  console.log(`${results.length} cases, ${failed} failed; screenshot in ${outDir}`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
