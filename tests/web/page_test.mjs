// page_test.mjs -- the walk-through's page in Debian's headless chromium: it loads without a
// page error, its first frame is the golden start picture, a held W walks, a click locks the
// pointer and starts the sound, F12 takes no screenshot, F1 opens the settings screen over a
// paused walk and closes it, and Escape ends the walk and the page
// says so; in an 800 x 600 window the page fits without a scrollbar, before and after the walk.
//
//   node page_test.mjs PAGE_DIR DRIVER_DIR GOLDEN.png PICTURE_MATCH
//
// PAGE_DIR holds walkthrough.html and its parts (exit status 77, skipped, when it does not);
// DRIVER_DIR holds puppeteer-core (npm ci of this folder's package.json).
//
// The page's states are read from its console ("walkthrough-page: ..."), never by evaluating
// in the page: an evaluation counts as a user's gesture and would let the sound start early.
// Every wait is for a state, with a deadline.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const [pageDir, driverDir, golden, pictureMatch] = process.argv.slice(2);
if (!pictureMatch) {
  console.error('usage: node page_test.mjs PAGE_DIR DRIVER_DIR GOLDEN.png PICTURE_MATCH');
  process.exit(2);
}
if (!existsSync(join(pageDir, 'walkthrough.html'))) {
  console.log(`SKIP: no web build in ${pageDir} (scripts/web --no-serve makes it)`);
  process.exit(77);
}
let puppeteer;
try {
  puppeteer = createRequire(join(driverDir, 'package.json'))('puppeteer-core');
} catch (error) {
  console.error(`FAIL: no puppeteer-core in ${driverDir} (scripts/test installs it): ${error.message}`);
  process.exit(1);
}
const chromium = '/usr/bin/chromium';
if (!existsSync(chromium)) {
  console.error(`FAIL: ${chromium} is not installed (scripts/setup installs it)`);
  process.exit(1);
}

const work = mkdtempSync(join(process.env.TEST_TMPDIR || tmpdir(), 'web-page-'));
let failures = 0;
const fail = (what) => { console.log(`FAIL: ${what}`); failures++; };
const pass = (what) => console.log(`ok: ${what}`);

// The page's parts, served on a free port of the loopback interface.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
  const file = join(pageDir, path);
  if (path.includes('..') || !existsSync(file) || !types[extname(file)]) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[extname(file)] }).end(readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/walkthrough.html`;

// The page's reports, in order, and waits on them.
const reports = [];
const pageErrors = [];
let waiter = null;
function waitFor(what, test, seconds) {
  return new Promise((resolve, reject) => {
    const check = () => {
      const found = reports.find(test);
      if (found === undefined) return false;
      clearTimeout(timer);
      waiter = null;
      resolve(found);
      return true;
    };
    const timer = setTimeout(() => {
      waiter = null;
      reject(new Error(`no "${what}" within ${seconds} s; the page said: ${reports.join(' | ')}`));
    }, seconds * 1000);
    if (!check()) waiter = check;
  });
}
// A page's reports and errors, into the lists above.
function listen(page) {
  page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith('walkthrough-page: ')) {
      reports.push(text.slice('walkthrough-page: '.length));
      if (waiter) waiter();
    } else if (message.type() === 'error') {
      console.log(`  page's stderr: ${text}`);
      reports.push(`stderr: ${text}`);
      if (waiter) waiter();
    }
  });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('requestfailed', (request) => pageErrors.push(`${request.url()} failed`));
  page.on('response', (response) => {
    if (response.status() >= 400) pageErrors.push(`${response.url()}: HTTP ${response.status()}`);
  });
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  // As root, chromium refuses to start with its sandbox on.
  args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--disable-dev-shm-usage'],
  defaultViewport: { width: 1000, height: 800, deviceScaleFactor: 1 },
});
try {
  const page = await browser.newPage();
  listen(page);

  await page.goto(url, { waitUntil: 'load' });
  await waitFor('first frame', (line) => line === 'first frame', 60);
  pass('the page shows its first frame');

  // The canvas as the page shows it. Only within the viewport: a capture beyond it resizes
  // the page's window for a moment, and SDL then sets the canvas's size again, clearing it.
  const canvas = await page.$('#canvas');
  const box = await canvas.boundingBox();
  const picture = () => page.screenshot({
    type: 'png', captureBeyondViewport: false,
    clip: { x: box.x, y: box.y, width: box.width, height: box.height },
  });
  // Whether a picture is the start picture, bit for bit as the golden tests compare.
  const isStart = (png, name) => {
    const file = join(work, name);
    writeFileSync(file, png);
    try {
      return { same: true, said: execFileSync(pictureMatch, [file, golden], { encoding: 'utf8' }).trim() };
    } catch (error) {
      if (error.status !== 1) throw new Error(`picture-match: ${error.stderr || error.message}`);
      writeFileSync(join(process.env.TEST_TMPDIR || tmpdir(), `web-${name}`), png);
      return { same: false, said: String(error.stdout).trim() };
    }
  };
  const first = isStart(await picture(), 'first-frame.png');
  if (first.same) pass(`the first frame is the start picture: ${first.said}`);
  else fail(`the first frame is not the start picture: ${first.said}`);

  const sound = await waitFor('sound state', (line) => line.startsWith('sound '), 30);
  if (sound === 'sound suspended') pass('the sound waits for a gesture');
  else fail(`before any click the page said "${sound}", not "sound suspended"`);

  const rate = await waitFor('frame rate', (line) => line.startsWith('frame rate '), 30);
  console.log(`frame rate in headless chromium: ${rate.slice('frame rate '.length)} (pictures a second)`);

  // A click on the canvas: SDL's deferred request for the pointer and the sound's resume run
  // in the click's handlers.
  let start = reports.length;
  await canvas.click();
  await waitFor('pointer locked', (line, index) => index >= start && line === 'pointer locked', 20);
  pass('a click locks the pointer');
  await waitFor('sound running', (line, index) => index >= start && line === 'sound running', 20);
  pass('a click starts the sound');

  // A still picture first (the click may have turned the view), then W held until it changes;
  // let go, the walk stops on a picture that is not the start's.
  const settled = async (what) => {
    let before = await picture();
    for (const end = Date.now() + 20000; ;) {
      const now = await picture();
      if (now.equals(before)) return now;
      if (Date.now() > end) throw new Error(`the picture did not settle ${what}`);
      before = now;
    }
  };
  const still = await settled('after the click');
  await page.keyboard.down('KeyW');
  let walked = false;
  for (const end = Date.now() + 20000; !walked && Date.now() < end;) {
    walked = !(await picture()).equals(still);
  }
  await page.keyboard.up('KeyW');
  if (walked) {
    const after = isStart(await settled('after W'), 'after-w.png');
    if (!after.same) pass(`a held W walks: ${after.said}`);
    else fail(`the picture changed under a held W, but back to the start: ${after.said}`);
  } else {
    fail('the picture stayed the same while W was held');
  }

  // A page has no pictures folder: F12 says so and the walk goes on.
  start = reports.length;
  await page.keyboard.press('F12');
  await waitFor('no screenshot', (line, index) => index >= start &&
                line === 'stderr: walkthrough: screenshots are not taken in a browser', 20);
  const walking = await picture();
  await page.keyboard.down('KeyW');
  let walkedOn = false;
  for (const end = Date.now() + 20000; !walkedOn && Date.now() < end;) {
    walkedOn = !(await picture()).equals(walking);
  }
  await page.keyboard.up('KeyW');
  if (walkedOn) pass('F12 takes no screenshot, and the walk goes on');
  else fail('after F12 the picture stayed the same while W was held');

  // F1: the settings screen over the picture, the walk paused under it (a held W moves
  // nothing over several frames), and F1 again gives back the picture as it was.
  const beforeScreen = await settled('before F1');
  await page.keyboard.press('F1');
  let opened = false;
  for (const end = Date.now() + 20000; !opened && Date.now() < end;) {
    opened = !(await picture()).equals(beforeScreen);
  }
  if (opened) pass('F1 opens the settings screen over the picture');
  else fail('after F1 the picture stayed the same');
  const screen = await settled('with the screen open');
  await page.keyboard.down('KeyW');
  let paused = true;
  for (let shot = 0; shot < 10 && paused; ++shot) paused = (await picture()).equals(screen);
  await page.keyboard.up('KeyW');
  if (paused) pass('the walk is paused while the screen is open');
  else fail('a held W changed the picture under the settings screen');
  await page.keyboard.press('F1');
  let closed = false;
  for (const end = Date.now() + 20000; !closed && Date.now() < end;) {
    closed = (await picture()).equals(beforeScreen);
  }
  if (closed) pass('F1 closes it: the picture is the one before it opened');
  else fail('after F1 again the picture is not the one before the screen opened');

  start = reports.length;
  await page.keyboard.press('Escape');
  const ended = await waitFor('ended', (line, index) => index >= start && line.startsWith('ended '), 20);
  if (ended === 'ended 0') pass('Escape ends the walk with status 0');
  else fail(`Escape: the page said "${ended}"`);
  // Read only now: an evaluation counts as a gesture.
  const note = await page.$eval('#note', (element) => element.textContent);
  if (/has ended/.test(note) && /Walk again/.test(note)) pass(`the page says so: "${note}"`);
  else fail(`after the end the page says "${note}"`);

  // In an 800 x 600 window everything is in view, the canvas whole with its shape kept, and
  // nothing scrolls: in a page of its own while walking (the pictures above are compared at
  // the canvas's own size, in a larger window), and in this one after the end.
  const fits = async (tab, state, walking) => {
    // Read through the protocol without a user's gesture: puppeteer's evaluate makes one, which
    // would start the sound and race the end of the walk.
    const cdp = await tab.createCDPSession();
    const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
      returnByValue: true, userGesture: false, expression: `(() => {
        const box = (id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return { id, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        };
        const page = document.scrollingElement;
        return { scrollWidth: page.scrollWidth, scrollHeight: page.scrollHeight, innerWidth,
                 innerHeight, boxes: [box('canvas'), box('note'), box('keys')] };
      })()` });
    if (exceptionDetails) throw new Error(`reading the layout: ${exceptionDetails.text}`);
    await cdp.detach();
    const layout = result.value;
    const said = `${layout.scrollWidth} x ${layout.scrollHeight} in ${layout.innerWidth} x ${layout.innerHeight}`;
    if (layout.scrollHeight > layout.innerHeight || layout.scrollWidth > layout.innerWidth) {
      fail(`${state}: the page scrolls at 800 x 600 (${said})`);
      return;
    }
    const out = layout.boxes.filter((b) => b.left < 0 || b.top < 0 ||
      b.right > layout.innerWidth || b.bottom > layout.innerHeight);
    if (out.length) {
      fail(`${state}: out of view at 800 x 600: ${out.map((b) => JSON.stringify(b)).join(' ')}`);
      return;
    }
    // While walking the canvas is shown whole, as large as fits; once the walk has ended the
    // runtime has let it go.
    const [canvasBox] = layout.boxes;
    const width = canvasBox.right - canvasBox.left, height = canvasBox.bottom - canvasBox.top;
    if (walking && !(Math.abs(width / height - 4 / 3) <= 0.01 && width >= 600)) {
      fail(`${state}: the canvas is shown ${width.toFixed(0)} x ${height.toFixed(0)}, not 4:3 and large`);
      return;
    }
    pass(`${state}: the page fits 800 x 600 without a scrollbar (${said}, the canvas ` +
         `${width.toFixed(0)} x ${height.toFixed(0)})`);
  };
  const small = await browser.newPage();
  await small.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
  listen(small);
  start = reports.length;
  await small.goto(url, { waitUntil: 'load' });
  await waitFor('first frame', (line, index) => index >= start && line === 'first frame', 60);
  await fits(small, 'while walking', true);
  await small.close();
  await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
  await fits(page, 'after the end', false);

  if (pageErrors.length === 0) pass('no page error');
  else fail(`page errors: ${pageErrors.join(' | ')}`);

} catch (error) {
  fail(error.message);
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? 'All page checks passed.' : `${failures} page check(s) failed.`);
process.exit(failures === 0 ? 0 : 1);
