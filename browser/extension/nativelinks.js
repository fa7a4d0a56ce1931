// The links file, reached through tolvane-native-host, which the tolvane
// package installs and the browser starts for us. One connection lives as
// long as the page that opened it; every request is answered in turn.

export const HostName = 'tolvane';

// Why the connection ended, in words for the user, and whether it is because
// the host is not installed (or not for this browser).
export class HostProblem extends Error {
  constructor(message, missing) {
    super(message);
    this.missing = missing;
  }
}

function isMissingHost(message) {
  // Chromium: "Specified native messaging host not found."
  // Firefox: "No such native application tolvane".
  return /not found|no such native application/i.test(message);
}

export class LinksHost {
  constructor(api) {
    this.api = api;
    this.port = null;
    this.pending = new Map();
    this.nextId = 1;
    this.problem = null;
  }

  connect() {
    try {
      this.port = this.api.runtime.connectNative(HostName);
    } catch (error) {
      this.fail(String(error && error.message ? error.message : error));
      return;
    }
    this.port.onMessage.addListener((reply) => {
      const answer = this.pending.get(reply && reply.id);
      if (!answer)
        return;
      this.pending.delete(reply.id);
      answer.resolve(reply);
    });
    this.port.onDisconnect.addListener((port) => {
      const said = (port && port.error && port.error.message)
        || (this.api.runtime.lastError && this.api.runtime.lastError.message)
        || 'the connection ended.';
      this.fail(said);
    });
  }

  fail(said) {
    this.problem = new HostProblem(said, isMissingHost(said));
    this.port = null;
    for (const answer of this.pending.values())
      answer.reject(this.problem);
    this.pending.clear();
  }

  // Resolves with the host's answer (its "ok" says whether it was done);
  // rejects with a HostProblem when the host cannot be reached.
  request(command, fields = {}) {
    if (this.problem)
      return Promise.reject(this.problem);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject});
      try {
        this.port.postMessage({...fields, command, id});
      } catch (error) {
        this.pending.delete(id);
        this.fail(String(error && error.message ? error.message : error));
        reject(this.problem);
      }
    });
  }
}
