'use strict';
// A document for the page scripts: a fresh vm context whose global is the
// window, with a stand-in for the web view's message channel. Values the
// page would get from the engine are made in the page's own realm.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { webcrypto } = require('node:crypto');

const script_folder = path.join(__dirname, '..', '..', 'orrel', 'script');
const ipc_internals_text = fs.readFileSync(path.join(script_folder, 'ipc_internals.js'), 'utf8');
const global_api_text = fs.readFileSync(path.join(script_folder, 'global_api.js'), 'utf8');

// As the backend does: the key goes in as a JSON string literal.
function ipc_internals(key_literal) {
  return ipc_internals_text.replace('__ORREL_INVOKE_KEY__', () => key_literal);
}

class Page {
  // transport: 'webview' (WebView2) or 'webkit' (WebKitGTK).
  constructor({ transport, child_frame = false, crypto = true } = {}) {
    this.context = vm.createContext({});
    this.window = this.run('this');
    this.window.window = this.window;
    this.window.top = child_frame ? this.run('({})') : this.window;
    this.random_draws = 0;
    if (crypto) {
      this.window.crypto = {
        getRandomValues: (array) => {
          ++this.random_draws;
          return webcrypto.getRandomValues(array);
        },
      };
    }
    // Captured before any page script runs, as the engine's own are.
    this.parse = this.run('JSON.parse');
    this.stringify = this.run('JSON.stringify');
    this.posts = [];
    if (transport === 'webview') this.install_webview();
    else if (transport === 'webkit') this.install_webkit();
  }

  run(code) {
    return vm.runInContext(code, this.context);
  }

  // The IPC internals and the page-script bundle, as the shell injects them.
  load({ key = 'key-of-this-run', key_literal = JSON.stringify(key), ipc = true } = {}) {
    if (ipc) this.run(ipc_internals(key_literal));
    this.run(global_api_text);
    return this;
  }

  invoke(cmd, args_code = 'undefined') {
    this.window.__cmd = cmd;
    return this.run(`window.__ORREL__.core.invoke(window.__cmd, ${args_code})`);
  }

  // What the host would read: the posted value as JSON text, back as a value
  // of this realm.
  last_post() {
    return JSON.parse(this.posts[this.posts.length - 1].json);
  }

  // The host's PostWebMessageAsJson: event.data is the parsed JSON.
  answer_json(json_text) {
    this.webview.dispatchEvent(new MessageEvent('message', { data: this.parse(json_text) }));
  }

  answer(id, value) {
    this.answer_json(JSON.stringify([id, value]));
  }

  install_webview() {
    const page = this;
    class WebviewStandIn extends EventTarget {
      postMessage(value) {
        page.posts.push({ json: page.stringify(value) });
      }
    }
    this.webview = new WebviewStandIn();
    this.window.chrome = { webview: this.webview };
  }

  // WebKit's postMessage returns a promise that settles with the answer.
  install_webkit() {
    const page = this;
    const deferred = this.run(`(function () {
      let resolve, reject;
      const promise = new Promise((yes, no) => { resolve = yes; reject = no; });
      return { promise, resolve, reject };
    })`);
    this.window.webkit = {
      messageHandlers: {
        orrel: {
          postMessage(value) {
            const reply = deferred();
            page.posts.push({ json: page.stringify(value), resolve: reply.resolve, reject: reply.reject });
            return reply.promise;
          },
        },
      },
    };
  }
}

// Follows a page-realm promise from the start, so a rejection is handled.
function watch(promise) {
  const watched = { how: 'pending' };
  promise.then(
    (value) => Object.assign(watched, { how: 'resolved', value }),
    (value) => Object.assign(watched, { how: 'rejected', value }));
  return watched;
}

// Where a watched promise stands once pending jobs have run.
async function state_of(watched) {
  await new Promise(setImmediate);
  return { ...watched };
}

// A page-realm value as plain data of this realm, for deep comparison.
function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

module.exports = { Page, watch, state_of, plain, ipc_internals };
