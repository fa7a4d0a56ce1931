// Debian's Firefox ESR, headless, driven over WebDriver BiDi, the protocol
// Firefox speaks itself. What a test cannot reach from a page (the toolbar
// button, the popup it opens) it reaches from the browser's own window,
// which --remote-allow-system-access lets the protocol script.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import WebSocket from 'ws';

export class Firefox {
  static async launch({profile, env, prefs = {}}) {
    fs.mkdirSync(profile, {recursive: true});
    const lines = Object.entries({
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.reportingpolicy.firstRun': false,
      'browser.aboutwelcome.enabled': false,
      'app.update.disabledForTesting': true,
      ...prefs,
    }).map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});`);
    fs.writeFileSync(path.join(profile, 'user.js'), lines.join('\n') + '\n');
    const process_ = spawn('/usr/bin/firefox-esr',
                           ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port', '0',
                            '--remote-allow-system-access', 'about:blank'],
                           {env, stdio: ['ignore', 'ignore', 'pipe']});
    const address = await new Promise((resolve, reject) => {
      let said = '';
      const timer = setTimeout(() => reject(new Error(`Firefox did not start: ${said}`)), 60000);
      process_.stderr.on('data', (data) => {
        said += data;
        const found = said.match(/WebDriver BiDi listening on (ws:\/\/\S+)/);
        if (found) {
          clearTimeout(timer);
          resolve(found[1]);
        }
      });
      process_.on('exit', () => reject(new Error(`Firefox ended: ${said}`)));
    });
    const firefox = new Firefox(process_, new WebSocket(`${address}/session`));
    await new Promise((resolve, reject) => {
      firefox.socket.once('open', resolve);
      firefox.socket.once('error', reject);
    });
    await firefox.send('session.new', {capabilities: {}});
    return firefox;
  }

  constructor(process_, socket) {
    this.process = process_;
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    socket.on('message', (data) => {
      const message = JSON.parse(data);
      const answer = this.pending.get(message.id);
      if (!answer)
        return;
      this.pending.delete(message.id);
      if (message.type === 'error')
        answer.reject(new Error(`${answer.method}: ${message.error}: ${message.message}`));
      else
        answer.resolve(message.result);
    });
  }

  send(method, params) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from Firefox`));
      }, 30000);
      const settle = (then) => (value) => {
        clearTimeout(timer);
        then(value);
      };
      this.pending.set(id, {resolve: settle(resolve), reject: settle(reject), method});
      this.socket.send(JSON.stringify({id, method, params}));
    });
  }

  async installExtension(xpi) {
    return (await this.send('webExtension.install', {extensionData: {type: 'archivePath', path: xpi}})).extension;
  }

  // A new tab showing `url`; its browsing context.
  async openTab(url) {
    const {context} = await this.send('browsingContext.create', {type: 'tab'});
    await this.send('browsingContext.navigate', {context, url, wait: 'complete'});
    await this.send('browsingContext.activate', {context});
    return context;
  }

  async tabUrls() {
    const {contexts} = await this.send('browsingContext.getTree', {});
    return contexts.map((context) => context.url);
  }

  // Runs `source`, an expression, in the browser's own window.
  async inBrowserWindow(source) {
    const {contexts} = await this.send('browsingContext.getTree', {'moz:scope': 'chrome', maxDepth: 0});
    const window = contexts.find((context) => context.url === 'chrome://browser/content/browser.xhtml');
    const result = await this.send('script.evaluate', {
      expression: source, target: {context: window.context}, awaitPromise: true, resultOwnership: 'none'});
    if (result.type === 'exception')
      throw new Error(`In the browser window: ${result.exceptionDetails.text}`);
    return result.result.value;
  }

  // Presses the extension's toolbar button, as a click would.
  pressAction(extensionId) {
    return this.inBrowserWindow(`(async () => {
      const {ExtensionParent} = ChromeUtils.importESModule('resource://gre/modules/ExtensionParent.sys.mjs');
      const extension = ExtensionParent.GlobalManager.getExtension(${JSON.stringify(extensionId)});
      await ExtensionParent.apiManager.global.browserActionFor(extension).triggerAction(window);
      return true;
    })()`);
  }

  // The text of the button's badge.
  badge(extensionId) {
    const button = extensionId.toLowerCase().replace(/[^a-z0-9_-]/g, '_') + '-BAP';
    return this.inBrowserWindow(`document.getElementById(${JSON.stringify(button)})?.getAttribute('badge') ?? ''`);
  }

  // Runs `script`, the source of a function taking the popup's window, in
  // the open popup; what it returns. null when no popup is open.
  inPopup(script) {
    return this.inBrowserWindow(`new Promise((resolve) => {
      const popup = [...document.querySelectorAll('.webextension-popup-browser')]
        .find((browser) => browser.currentURI?.filePath === '/popup.html');
      if (!popup || !popup.messageManager)
        return resolve(null);
      const tag = 'tolvane-test-' + Math.random();
      const manager = popup.messageManager;
      const listener = (message) => {
        manager.removeMessageListener(tag, listener);
        resolve(JSON.stringify(message.data));
      };
      manager.addMessageListener(tag, listener);
      // A popup that closes meanwhile never answers.
      setTimeout(() => { manager.removeMessageListener(tag, listener); resolve(undefined); }, 5000);
      const body = '(async () => { let r; try { r = {value: await (' + ${JSON.stringify(script)} + ')(content)}; }'
        + ' catch (e) { r = {error: String(e)}; } sendAsyncMessage(' + JSON.stringify(tag) + ', r); })();';
      manager.loadFrameScript('data:,' + encodeURIComponent(body), false);
    })`).then((said) => {
      if (said === undefined) // no popup: the protocol sends null without a value
        return null;
      const answer = JSON.parse(said);
      if (answer.error)
        throw new Error(`In the popup: ${answer.error}`);
      return answer.value;
    });
  }

  // A picture of the open popup as the browser drew it, as PNG bytes.
  async popupScreenshot() {
    const url = await this.inBrowserWindow(`(async () => {
      const popup = document.querySelector('.webextension-popup-browser');
      // The panel grows to the page's size over a few frames.
      let height = -1;
      for (let tries = 0; tries < 50 && popup.getBoundingClientRect().height !== height; ++tries) {
        height = popup.getBoundingClientRect().height;
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      const bitmap = await popup.browsingContext.currentWindowGlobal.drawSnapshot(null, 1, 'white');
      const canvas = document.createElementNS('http://www.w3.org/1999/xhtml', 'canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      return canvas.toDataURL('image/png');
    })()`);
    return Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64');
  }

  async close() {
    try {
      await this.send('browser.close', {});
    } catch {
      // It may be gone already.
    }
    this.socket.close();
    if (this.process.exitCode === null && this.process.signalCode === null)
      await new Promise((resolve) => this.process.once('exit', resolve));
    return {code: this.process.exitCode, signal: this.process.signalCode};
  }
}
