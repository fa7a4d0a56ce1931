// The extension in Debian's Chromium, headless, as a user meets it: the
// toolbar button pressed on a page served here, the popup driven by keys.
import assert from 'node:assert/strict';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';
import puppeteer from 'puppeteer-core';

import {countOf, LinksHome, PageServer, PageTitle, paths, pngCentre, saveScreenshot, until} from './fixture.mjs';

describe('Chromium', () => {
  const home = new LinksHome();
  const server = new PageServer();
  let browser;
  let extension;

  before(async () => {
    await server.start();
    home.tolvane('add', server.url('/found'), 'Found page');
    const profile = path.join(home.root, 'chromium');
    // A profile's own hosts are in its folder, beside the system's.
    home.installHost(paths.chromiumManifest, path.join(profile, 'NativeMessagingHosts'));
    browser = await puppeteer.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      pipe: true,
      enableExtensions: [paths.extension],
      userDataDir: profile,
      env: home.env,
      // Chromium's sandbox refuses to run as root, as the CI does.
      args: process.getuid() === 0 ? ['--no-sandbox'] : [],
    });
    extension = (await browser.extensions()).get(paths.chromiumId);
  });

  after(async () => {
    await browser?.close();
    await server.stop();
    home.remove();
  });

  // Presses the toolbar button over `page`; the popup it opens.
  async function openPopup(page) {
    const popupUrl = `chrome-extension://${paths.chromiumId}/popup.html`;
    await until(async () => !(await browser.targets()).some((t) => t.url() === popupUrl), 'the last popup to close');
    await page.bringToFront();
    await page.triggerExtensionAction(extension);
    const target = await browser.waitForTarget((t) => t.url() === popupUrl, {timeout: 15000});
    return target.asPage();
  }

  async function pageWithTitle() {
    const page = await browser.newPage();
    await page.goto(server.url('/page'));
    return page;
  }

  // Presses a key that closes the popup, and waits for it to go.
  async function pressClosing(popup, key) {
    await popup.keyboard.press(key).catch((error) => {
      if (!/Target closed|Session closed/.test(error.message))
        throw error;
    });
    await until(() => popup.isClosed(), `the popup to close on ${key}`);
  }

  const text = (popup, selector) => popup.$eval(selector, (element) => element.textContent);

  it('has the ID that the installed host manifest allows', () => {
    assert.ok(extension, `no extension with the ID ${paths.chromiumId}`);
  });

  it('adds the page under its title with Enter', async () => {
    const page = await pageWithTitle();
    const popup = await openPopup(page);
    await popup.waitForFunction((title) => document.getElementById('description').value === title, {}, PageTitle);
    await popup.waitForFunction(() => document.querySelectorAll('#list li').length > 0);
    saveScreenshot('browser-popup-chromium.png', await popup.screenshot());
    await popup.keyboard.press('Enter');
    const line = `${PageTitle}|${server.url('/page')}\r\n`;
    await until(() => home.links().includes(line), 'the link in the links file');
    assert.equal(countOf(home.links(), server.url('/page')), 1);
    // The tab's icon, the one the server served, kept for the site.
    const icon = await until(() => home.icon(server.url('/page')), "the page's icon in the cache");
    assert.deepEqual(pngCentre(icon), {width: 16, height: 16, colour: [0, 160, 0]});
  });

  it('says a page is in the list, shows it on the button, and does not add it twice', async () => {
    const page = await pageWithTitle();
    const before = home.links();
    home.removeIcons();
    const popup = await openPopup(page);
    await popup.waitForFunction(() => document.getElementById('addStatus').textContent.startsWith('Already in the list'));
    // A page found in the list has its icon kept too.
    await until(() => home.icon(server.url('/page')), "the found page's icon in the cache");
    assert.match(await text(popup, '#addStatus'), new RegExp(`as "${PageTitle}" \\(link \\d+\\)`));
    const badge = await popup.evaluate(async () => {
      const [tab] = await chrome.tabs.query({active: true, currentWindow: true});
      return chrome.action.getBadgeText({tabId: tab.id});
    });
    assert.equal(badge, '\u2713');
    await popup.keyboard.press('Enter');
    await popup.waitForFunction(() => document.getElementById('addStatus').textContent.includes('already in the list'));
    assert.equal(home.links(), before);
    await pressClosing(popup, 'Escape');
  });

  it('keeps an icon the page gives as a data: URL', async () => {
    const page = await browser.newPage();
    await page.goto(server.url('/data-icon'));
    const popup = await openPopup(page);
    await popup.waitForFunction((title) => document.getElementById('description').value === title, {}, PageTitle);
    await popup.keyboard.press('Enter');
    await until(() => home.links().includes(`|${server.url('/data-icon')}\r\n`), 'the link in the links file');
    await until(() => home.icon(server.url('/')) && pngCentre(home.icon(server.url('/'))).width === 24,
                'the data: icon in the cache');
    assert.deepEqual(pngCentre(home.icon(server.url('/'))), {width: 24, height: 24, colour: [0, 0, 200]});
  });

  it('finds a link as you type and opens it with Enter', async () => {
    const page = await pageWithTitle();
    const popup = await openPopup(page);
    await popup.waitForFunction(() => document.querySelectorAll('#list li').length > 1);
    await popup.keyboard.press('Tab');
    assert.equal(await popup.evaluate(() => document.activeElement.id), 'filter');
    await popup.keyboard.type('FOUND pa');
    await popup.waitForFunction(() => document.querySelectorAll('#list li').length === 1);
    assert.equal(await text(popup, '#list li .link-text'), 'Found page');
    await popup.keyboard.press('ArrowDown');
    await pressClosing(popup, 'Enter');
    await until(() => server.requests.includes('/found'), 'the found page to be asked for');
    await browser.waitForTarget((t) => t.url() === server.url('/found'), {timeout: 15000});
  });

  it('says what is missing when the host is not installed', async () => {
    home.removeHost();
    try {
      const page = await pageWithTitle();
      const popup = await openPopup(page);
      await popup.waitForSelector('#problem:not([hidden])');
      assert.equal(await text(popup, '#problemTitle'), 'The Tolvane program is not installed');
      assert.match(await text(popup, '#problemText'), /sudo apt-get install/);
      assert.match(await text(popup, '#problemDetail'), /native messaging host not found/i);
      saveScreenshot('browser-popup-missing-host-chromium.png', await popup.screenshot());
      await pressClosing(popup, 'Escape');
    } finally {
      home.installHost(paths.chromiumManifest, path.dirname(home.hostManifest));
    }
  });
});
