// The page's time from a file handed to its file input to its first protocol
// lines on screen, for a generated MIDI file of 1 MB, once the module is
// loaded; RUNS times, the median. Headless Chromium, the page on 127.0.0.1.
//   node page_bench.js SITE_DIR [RUNS]
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const [siteDir, runsText] = process.argv.slice(2);
const runs = Number(runsText || 3);

function megabyteFile() {
  const track = [];
  while (track.length < 1 << 20) {
    const key = 36 + (track.length % 48), channel = track.length & 3;
    track.push(0, 0x90 | channel, key, 100, 30, 0x80 | channel, key, 0);
  }
  track.push(0, 0xFF, 0x2F, 0);
  const n = track.length;
  return Buffer.from([0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 0x4D, 0x54, 0x72, 0x6B,
    (n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255, ...track]);
}

async function main() {
  const server = http.createServer((request, response) => {
    const name = request.url === '/' ? 'index.html' : decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(siteDir, name);
    if (!fs.existsSync(file)) { response.writeHead(404); return response.end(); }
    const type = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' }[path.extname(file)];
    response.writeHead(200, { 'Content-Type': type || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'seqlens-page-bench-'));
  const file = path.join(work, 'one-megabyte.mid');
  fs.writeFileSync(file, megabyteFile());
  const context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 60000 });
  const first = [], all = [];
  for (let i = 0; i < runs; i++) {
    await page.evaluate(() => { document.body.dataset.state = ''; window.seqlensTimings = null; });
    await page.setInputFiles('#source-input', []);
    await page.setInputFiles('#source-input', file);
    await page.waitForFunction(() => document.body.dataset.state === 'shown', null, { timeout: 120000 });
    const timings = await page.evaluate(() => window.seqlensTimings);
    first.push(timings.firstLines);
    all.push(timings.allLines);
  }
  const lines = await page.evaluate(() => window.seqlensView.lines.count);
  const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
  console.log(`page, ${fs.statSync(file).size} bytes, ${lines} lines: first lines after ${median(first).toFixed(0)} ms, ` +
              `all lines after ${median(all).toFixed(0)} ms (medians of ${runs}; from the file handed to the page on)`);
  await context.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}

main().catch((error) => { console.error(error); process.exit(1); });
