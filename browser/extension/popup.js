// The toolbar button's popup: the page you are on, ready to be added under
// its title, and the links, filtered as you type and opened with Enter.
import {LinksHost} from './nativelinks.js';

const api = globalThis.browser ?? globalThis.chrome;
const host = new LinksHost(api);

// What the list shows at once; the filter narrows the rest.
const ShownLinks = 50;
// A proposed description longer than this is cut: a title is never that
// long unless a page means harm.
const LongestTitle = 1000;
// The most of a tab's icon that is read: the host refuses more.
const LargestIcon = 256 * 1024;
// How long the icon may take; the popup closes after it.
const IconTimeoutMs = 3000;

const $ = (id) => document.getElementById(id);
let page = null; // the tab to add: {id, url, title, icon}
let found = []; // the links the list shows
let selected = -1;
let lastFind = 0;

function showProblem(problem) {
  $('add').hidden = true;
  $('links').hidden = true;
  $('problem').hidden = false;
  if (problem.missing) {
    $('problemTitle').textContent = 'The Tolvane program is not installed';
    $('problemText').replaceChildren(
      'This extension keeps your links in the Tolvane links file through a small program, ',
      code('tolvane-native-host'),
      ', which the tolvane package installs with what this browser needs to find it. Install the package with ',
      code('sudo apt-get install ./tolvane_1.0.0_amd64.deb'),
      ', then open this again.');
  } else {
    $('problemTitle').textContent = 'The Tolvane program stopped';
    $('problemText').textContent = 'It did not answer; open this again to start it anew.';
  }
  $('problemDetail').textContent = `The browser said: ${problem.message}`;
}

function code(text) {
  const element = document.createElement('code');
  element.textContent = text;
  return element;
}

function setStatus(text, kind) {
  const status = $('addStatus');
  status.textContent = text;
  status.className = `status ${kind || ''}`;
}

// The browser's badge on our button says, for this tab, that the page is in
// the list.
function markPage(present) {
  if (!page || !api.action)
    return;
  api.action.setBadgeText({tabId: page.id, text: present ? '\u2713' : ''}).catch(() => {});
  if (present)
    api.action.setBadgeBackgroundColor({tabId: page.id, color: '#2b6e2f'}).catch(() => {});
}

// The tab the popup was opened over. Without the user's click (the popup
// opened as a page of its own) the browser shows us no other tab's address.
async function pageToAdd() {
  const [tab] = await api.tabs.query({active: true, currentWindow: true});
  if (!tab || !tab.url || tab.url.startsWith(location.origin))
    return null;
  return {id: tab.id, url: tab.url, title: tab.title || '', icon: tab.favIconUrl || ''};
}

// The bytes at `url`, or null when there are more than LargestIcon of them
// or none can be had. Read in pieces, so that a huge answer is never held.
async function iconBytes(url) {
  const response = await fetch(url, {credentials: 'omit', cache: 'force-cache', redirect: 'error',
                                     signal: AbortSignal.timeout(IconTimeoutMs)});
  if (!response.ok || !response.body || Number(response.headers.get('Content-Length')) > LargestIcon)
    return null;
  const reader = response.body.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done)
      break;
    size += value.length;
    if (size > LargestIcon) {
      reader.cancel().catch(() => {});
      return null;
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

function base64(bytes) {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000)
    binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary);
}

// Only what activeTab lets us read: the tab's own origin, or an icon the
// browser already holds as a data: URL. One from elsewhere is left out.
function readableIcon(iconUrl, pageUrl) {
  if (/^data:image\//i.test(iconUrl))
    return true;
  try {
    const icon = new URL(iconUrl);
    return /^https?:$/.test(icon.protocol) && icon.origin === new URL(pageUrl).origin;
  } catch {
    return false;
  }
}

// Hands the host the tab's icon, to be drawn beside the page's link. The
// host checks it as it would any stranger's; an icon that cannot be had or
// is refused costs the link nothing, so it is not shown.
async function sendIcon() {
  if (!page || !page.icon || !readableIcon(page.icon, page.url))
    return;
  try {
    const bytes = await iconBytes(page.icon);
    if (bytes && bytes.length)
      await host.request('icon', {url: page.url, data: base64(bytes)});
  } catch {
    // No icon: the link is kept all the same.
  }
}

function shownText(link) {
  return link.description || link.url;
}

function renderLinks(answer) {
  found = answer.links;
  const list = $('list');
  list.replaceChildren(...found.map((link, row) => {
    const item = document.createElement('li');
    item.setAttribute('role', 'option');
    item.id = `link-${row}`;
    const text = document.createElement('span');
    text.className = 'link-text';
    text.textContent = shownText(link);
    const url = document.createElement('span');
    url.className = 'link-url';
    url.textContent = link.url;
    item.append(text, url);
    item.title = link.url;
    item.addEventListener('click', () => openLink(row));
    return item;
  }));
  select(found.length ? 0 : -1);
  const total = answer.total;
  $('count').textContent = total === found.length
    ? `${total} ${total === 1 ? 'link' : 'links'}`
    : `The first ${found.length} of ${total.toLocaleString('en')} links`;
}

function select(row) {
  const items = $('list').children;
  if (selected >= 0 && items[selected])
    items[selected].setAttribute('aria-selected', 'false');
  selected = row;
  if (row >= 0 && items[row]) {
    items[row].setAttribute('aria-selected', 'true');
    items[row].scrollIntoView({block: 'nearest'});
    $('filter').setAttribute('aria-activedescendant', items[row].id);
  }
}

async function findLinks() {
  const ask = ++lastFind;
  try {
    const answer = await host.request('find', {text: $('filter').value, limit: ShownLinks});
    if (ask !== lastFind)
      return; // a later keystroke asked since
    if (answer.ok)
      renderLinks(answer);
    else
      $('count').textContent = answer.error;
  } catch (problem) {
    showProblem(problem);
  }
}

async function openLink(row) {
  const link = found[row];
  if (!link)
    return;
  if (!link.open) {
    $('count').textContent = `"${shownText(link)}" is not opened: ${link.unopenable}`;
    return;
  }
  try {
    await api.tabs.create({url: link.open});
    window.close();
  } catch (error) {
    $('count').textContent = `"${link.open}" could not be opened: ${error.message}`;
  }
}

async function addPage() {
  const description = $('description').value;
  setStatus('Adding\u2026');
  try {
    const answer = await host.request('add', {url: page.url, description});
    if (!answer.ok) {
      setStatus(answer.error, 'refused');
      if (answer.existing)
        markPage(true);
      return;
    }
    setStatus(`Added as link ${answer.index}.${answer.warning ? ` ${answer.warning}` : ''}`, 'done');
    markPage(true);
    findLinks();
    await sendIcon();
    setTimeout(() => window.close(), 900);
  } catch (problem) {
    showProblem(problem);
  }
}

function onDescriptionKey(event) {
  if (event.key === 'Enter') {
    event.preventDefault();
    addPage();
  }
}

function onFilterKey(event) {
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    const step = event.key === 'ArrowDown' ? 1 : -1;
    if (found.length)
      select(Math.min(found.length - 1, Math.max(0, selected + step)));
  } else if (event.key === 'Enter') {
    event.preventDefault();
    openLink(selected);
  }
}

// Escape closes the popup from anywhere in it, adding nothing.
function onKey(event) {
  if (event.key === 'Escape') {
    event.preventDefault();
    window.close();
  }
}

// Firefox may show the popup after its page asked for the keyboard, and
// then give it to no field: the field asks again once the popup has it.
function giveKeyboardTo(field) {
  field.focus();
  window.addEventListener('focus', () => {
    if (document.activeElement === document.body || !document.activeElement)
      field.focus();
  });
}

async function start() {
  host.connect();
  document.addEventListener('keydown', onKey);
  $('description').addEventListener('keydown', onDescriptionKey);
  $('filter').addEventListener('keydown', onFilterKey);
  $('filter').addEventListener('input', findLinks);

  page = await pageToAdd();
  $('links').hidden = false;
  if (page) {
    $('add').hidden = false;
    $('description').value = page.title.trim().slice(0, LongestTitle);
    $('url').textContent = page.url;
    giveKeyboardTo($('description'));
    $('description').select();
    try {
      const answer = await host.request('has', {url: page.url});
      if (answer.ok && answer.present) {
        const existing = answer.existing;
        setStatus(`Already in the list as "${existing.description || existing.url}" (link ${existing.index}).`,
                  'refused');
      }
      if (answer.ok)
        markPage(answer.present);
      if (answer.ok && answer.present)
        sendIcon();
    } catch (problem) {
      showProblem(problem);
      return;
    }
  } else {
    giveKeyboardTo($('filter'));
  }
  findLinks();
}

start();
