// What both browsers' tests share: a links file of their own (seeded and
// read through the real tolvane command), a web server with pages to add and
// open, and the native host's manifest where a browser looks for it.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const paths = {
  tolvane: process.env.TOLVANE_PATH,
  extension: process.env.TOLVANE_EXTENSION_DIR,
  xpi: process.env.TOLVANE_XPI,
  chromiumManifest: process.env.TOLVANE_CHROMIUM_HOST_MANIFEST,
  firefoxManifest: process.env.TOLVANE_FIREFOX_HOST_MANIFEST,
  chromiumId: process.env.TOLVANE_CHROMIUM_EXTENSION_ID,
  firefoxId: process.env.TOLVANE_FIREFOX_EXTENSION_ID,
  screenshots: process.env.TOLVANE_SCREENSHOTS || '',
};

export const PageTitle = 'Qt for Linux \u2014 keyboard shortcuts';

// A folder standing in for the user's home: the browsers' profiles, and the
// links file at $XDG_DATA_HOME/tolvane/VdTolvane.dat as every client finds it.
export class LinksHome {
  constructor() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-browser-'));
    this.env = {
      ...process.env,
      HOME: this.root,
      XDG_DATA_HOME: path.join(this.root, 'data'),
      XDG_CONFIG_HOME: path.join(this.root, 'config'),
      XDG_CACHE_HOME: path.join(this.root, 'cache'),
      XDG_CONFIG_DIRS: path.join(this.root, 'etc-xdg'),
    };
    this.linksFile = path.join(this.env.XDG_DATA_HOME, 'tolvane', 'VdTolvane.dat');
  }

  tolvane(...args) {
    return execFileSync(paths.tolvane, ['--file', this.linksFile, ...args], {env: this.env, encoding: 'utf8'});
  }

  // The icon the host keeps for the site of `url`, or null: the cache's
  // file for "scheme://host:port", named by the hash of it.
  icon(url) {
    const site = new URL(url);
    const port = site.port || (site.protocol === 'https:' ? '443' : '80');
    const name = crypto.createHash('sha256').update(`${site.protocol}//${site.hostname}:${port}`).digest('hex');
    const file = path.join(this.env.XDG_CACHE_HOME, 'tolvane', 'icons', `${name.slice(0, 32)}.png`);
    return fs.existsSync(file) ? fs.readFileSync(file) : null;
  }

  removeIcons() {
    fs.rmSync(path.join(this.env.XDG_CACHE_HOME, 'tolvane', 'icons'), {recursive: true, force: true});
  }

  links() {
    return fs.existsSync(this.linksFile) ? fs.readFileSync(this.linksFile, 'utf8') : '';
  }

  // Puts the host's manifest where the browser looks for a user's hosts.
  installHost(manifest, folder) {
    fs.mkdirSync(folder, {recursive: true});
    this.hostManifest = path.join(folder, path.basename(manifest));
    fs.copyFileSync(manifest, this.hostManifest);
  }

  removeHost() {
    fs.rmSync(this.hostManifest, {force: true});
  }

  remove() {
    fs.rmSync(this.root, {recursive: true, force: true});
  }
}

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit)
      crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// A PNG of `side` square in one colour, [r, g, b].
export function solidPng(side, [r, g, b]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8; // bits per sample
  header[9] = 2; // RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array(side).fill([r, g, b]).flat())]);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), pngChunk('IHDR', header),
                        pngChunk('IDAT', zlib.deflateSync(Buffer.concat(Array(side).fill(row)))),
                        pngChunk('IEND', Buffer.alloc(0))]);
}

// The colour of the middle pixel of a PNG of 8-bit RGB or RGBA, not
// interlaced (what Qt writes): [r, g, b].
export function pngCentre(png) {
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A], 'not a PNG');
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'bit depth');
      assert.equal(body[12], 0, 'interlaced');
      channels = {2: 3, 6: 4}[body[9]];
      assert.ok(channels, `colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      };
      const predicted = [0, a, b, (a + b) >> 1, filter === 4 ? paeth() : 0][filter];
      pixels[y * stride + x] = (value + predicted) & 0xFF;
    }
  }
  const centre = (Math.floor(height / 2) * width + Math.floor(width / 2)) * channels;
  return {width, height, colour: [...pixels.subarray(centre, centre + 3)]};
}

// The site's icon the pages name.
export const SiteIcon = solidPng(16, [0, 160, 0]);
// The icon /data-icon carries in its own markup, as a data: URL.
export const DataIcon = solidPng(24, [0, 0, 200]);

// Serves the pages the tests add and open, with their icon, and remembers
// what was asked.
export class PageServer {
  constructor() {
    this.requests = [];
    this.server = http.createServer((request, response) => {
      this.requests.push(request.url);
      if (request.url === '/favicon.ico') {
        response.setHeader('Content-Type', 'image/png');
        response.end(SiteIcon);
        return;
      }
      const title = request.url === '/found' ? 'Found it' : PageTitle;
      const icon = request.url === '/data-icon' ? `data:image/png;base64,${DataIcon.toString('base64')}` : '/favicon.ico';
      response.setHeader('Content-Type', 'text/html; charset=utf-8');
      response.end(`<!DOCTYPE html><link rel="icon" href="${icon}"><title>${title}</title><h1>${title}</h1>`);
    });
  }

  async start() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.origin = `http://127.0.0.1:${this.server.address().port}`;
    return this;
  }

  url(pathName) {
    return this.origin + pathName;
  }

  stop() {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }
}

// Waits until `check` returns something truthy, or fails saying `what`.
export async function until(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value)
      return value;
    if (Date.now() > deadline)
      throw new Error(`Timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export function countOf(text, part) {
  return text.split(part).length - 1;
}

export function saveScreenshot(name, png) {
  if (!paths.screenshots)
    return;
  fs.mkdirSync(paths.screenshots, {recursive: true});
  fs.writeFileSync(path.join(paths.screenshots, name), png);
}
