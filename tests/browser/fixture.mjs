// What both browsers' tests share: a links file of their own (seeded and
// read through the real tolvane command), a web server with pages to add and
// open, and the native host's manifest where a browser looks for it.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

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

// Serves the pages the tests add and open, and remembers what was asked.
export class PageServer {
  constructor() {
    this.requests = [];
    this.server = http.createServer((request, response) => {
      this.requests.push(request.url);
      const title = request.url === '/found' ? 'Found it' : PageTitle;
      response.setHeader('Content-Type', 'text/html; charset=utf-8');
      response.end(`<!DOCTYPE html><title>${title}</title><h1>${title}</h1>`);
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
