// The extension in Debian's Firefox ESR, headless, installed from the .xpi
// the package ships: the toolbar button pressed on a page served here, the
// popup driven by its keys.
import assert from 'node:assert/strict';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';

import {Firefox} from './firefoxdriver.mjs';
import {countOf, LinksHome, PageServer, PageTitle, paths, pngCentre, saveScreenshot, until} from './fixture.mjs';

const ExtensionId = paths.firefoxId;

// Keys as the popup's own handlers take them.
const pressKey = (key) => `(window) => {
  const event = new window.KeyboardEvent('keydown', {key: ${JSON.stringify(key)}, bubbles: true, cancelable: true});
  window.document.activeElement.dispatchEvent(event);
  return true;
}`;
const textOf = (id) => `(window) => window.document.getElementById(${JSON.stringify(id)}).textContent`;

describe('Firefox ESR', () => {
  const home = new LinksHome();
  const server = new PageServer();
  let firefox;

  before(async () => {
    await server.start();
    home.tolvane('add', server.url('/found'), 'Found page');
    // Where Firefox looks for a user's hosts: ~/.mozilla/native-messaging-hosts.
    home.installHost(paths.firefoxManifest, path.join(home.root, '.mozilla', 'native-messaging-hosts'));
    firefox = await Firefox.launch({profile: path.join(home.root, 'firefox'), env: home.env});
    assert.equal(await firefox.installExtension(paths.xpi), ExtensionId);
  });

  after(async () => {
    if (firefox) {
      const ended = await firefox.close();
      assert.equal(ended.signal, null, 'Firefox was killed by a signal');
    }
    await server.stop();
    home.remove();
  });

  // Presses the toolbar button over a fresh tab of the page to add; waits
  // for the popup to have asked the host about it.
  async function openPopup(pathName = '/page') {
    await until(async () => (await firefox.inPopup('() => true')) === null, 'the last popup to close');
    await firefox.openTab(server.url(pathName));
    // The tab's icon arrives after its page: a popup opened before has none
    // to send (as a user's, on a page that is still loading).
    await until(() => firefox.inBrowserWindow("Boolean(gBrowser.selectedTab.getAttribute('image'))"),
                'the tab to show its icon');
    await firefox.pressAction(ExtensionId);
    await until(() => firefox.inPopup('(window) => window.document.querySelectorAll("#list li").length > 0'),
                'the popup to list the links');
    await until(async () => (await firefox.inPopup('(window) => window.document.activeElement.id')) === 'description',
                'the title to have the keyboard');
  }

  const popupText = (id) => firefox.inPopup(textOf(id));

  it('adds the page under its title with Enter', async () => {
    await openPopup();
    assert.equal(await firefox.inPopup('(window) => window.document.getElementById("description").value'), PageTitle);
    saveScreenshot('browser-popup-firefox.png', await firefox.popupScreenshot());
    await firefox.inPopup(pressKey('Enter'));
    const line = `${PageTitle}|${server.url('/page')}\r\n`;
    await until(() => home.links().includes(line), 'the link in the links file');
    assert.equal(countOf(home.links(), server.url('/page')), 1);
    await until(async () => (await firefox.badge(ExtensionId)) === '\u2713', 'the badge to say the page is in');
    // The tab's icon, the one the server served, kept for the site.
    const icon = await until(() => home.icon(server.url('/page')), "the page's icon in the cache");
    assert.deepEqual(pngCentre(icon), {width: 16, height: 16, colour: [0, 160, 0]});
  });

  it('says a page is in the list and does not add it twice', async () => {
    const before = home.links();
    home.removeIcons();
    await openPopup();
    await until(async () => (await popupText('addStatus')).startsWith('Already in the list'), 'the popup to say so');
    // A page found in the list has its icon kept too.
    await until(() => home.icon(server.url('/page')), "the found page's icon in the cache");
    assert.match(await popupText('addStatus'), new RegExp(`as "${PageTitle}" \\(link \\d+\\)`));
    await firefox.inPopup(pressKey('Enter'));
    await until(async () => (await popupText('addStatus')).includes('already in the list'), 'the refusal');
    assert.equal(home.links(), before);
    await firefox.inPopup(pressKey('Escape'));
    await until(async () => (await firefox.inPopup('() => true')) === null, 'Escape to close the popup');
  });

  it('keeps an icon the page gives as a data: URL', async () => {
    await openPopup('/data-icon');
    await firefox.inPopup(pressKey('Enter'));
    await until(() => home.links().includes(`|${server.url('/data-icon')}\r\n`), 'the link in the links file');
    await until(() => home.icon(server.url('/')) && pngCentre(home.icon(server.url('/'))).width === 24,
                'the data: icon in the cache');
    assert.deepEqual(pngCentre(home.icon(server.url('/'))), {width: 24, height: 24, colour: [0, 0, 200]});
  });

  it('finds a link as you type and opens it with Enter', async () => {
    await openPopup();
    await firefox.inPopup(`(window) => {
      const filter = window.document.getElementById('filter');
      filter.focus();
      filter.value = 'FOUND pa';
      filter.dispatchEvent(new window.Event('input', {bubbles: true}));
      return true;
    }`);
    await until(() => firefox.inPopup('(window) => window.document.querySelectorAll("#list li").length === 1'),
                'the filter to leave one link');
    assert.equal(await firefox.inPopup('(window) => window.document.querySelector("#list li .link-text").textContent'),
                 'Found page');
    await firefox.inPopup(pressKey('ArrowDown'));
    await firefox.inPopup(pressKey('Enter'));
    await until(() => server.requests.includes('/found'), 'the found page to be asked for');
    await until(async () => (await firefox.tabUrls()).includes(server.url('/found')), 'a tab with the found page');
  });

  it('says what is missing when the host is not installed', async () => {
    home.removeHost();
    try {
      await until(async () => (await firefox.inPopup('() => true')) === null, 'the last popup to close');
      await firefox.openTab(server.url('/page'));
      await firefox.pressAction(ExtensionId);
      await until(() => firefox.inPopup('(window) => !window.document.getElementById("problem").hidden'),
                  'the popup to say what is missing');
      assert.equal(await popupText('problemTitle'), 'The Tolvane program is not installed');
      assert.match(await popupText('problemText'), /sudo apt-get install/);
      assert.match(await popupText('problemDetail'), /No such native application tolvane/);
      saveScreenshot('browser-popup-missing-host-firefox.png', await firefox.popupScreenshot());
    } finally {
      home.installHost(paths.firefoxManifest, path.dirname(home.hostManifest));
    }
  });
});

// How the README installs it for good: Firefox ESR takes an extension that
// is not signed once xpinstall.signatures.required is false, and only then.
describe('Firefox ESR, the .xpi installed from its file', () => {
  const home = new LinksHome();
  after(() => home.remove());

  const installFromFile = (firefox) => firefox.inBrowserWindow(`(async () => {
    const {AddonManager} = ChromeUtils.importESModule('resource://gre/modules/AddonManager.sys.mjs');
    const install = await AddonManager.getInstallForFile(new FileUtils.File(${JSON.stringify(paths.xpi)}));
    try {
      const addon = await install.install();
      return JSON.stringify({id: addon.id, active: addon.isActive, temporary: addon.temporarilyInstalled});
    } catch {
      return JSON.stringify({error: install.error});
    }
  })()`).then(JSON.parse);

  for (const signaturesRequired of [false, true]) {
    it(`with xpinstall.signatures.required ${signaturesRequired}`, async () => {
      const firefox = await Firefox.launch({profile: path.join(home.root, `firefox-${signaturesRequired}`), env: home.env,
                                            prefs: {'xpinstall.signatures.required': signaturesRequired}});
      try {
        const installed = await installFromFile(firefox);
        if (signaturesRequired)
          assert.ok(installed.error, 'an unsigned extension was installed');
        else
          assert.deepEqual(installed, {id: ExtensionId, active: true, temporary: false});
      } finally {
        await firefox.close();
      }
    });
  }
});
